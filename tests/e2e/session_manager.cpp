// A small X session manager (XSMP, over ICE) for the end-to-end journeys: what a desktop's
// session manager does with a client at a checkpoint and at a log-out.
//
// It prints "SESSION_MANAGER=ADDRESS" first, then one line for each thing the client does:
//   registered            a client registered (and answered the first save, as each new one
//                         is asked)
//   property NAME VALUE   the client set a property (RestartStyleHint as a number)
//   interact              the client asked to talk to the user; it is let
//   saved 1|0             the client answered a save, with success or not
//   closed                the client closed its connection (the tool then ends)
// and it takes commands on standard input, one a line:
//   checkpoint            asks the client to save, the session going on
//   end                   a log-out: asks the client to save for the shutdown, then tells it
//                         to die once it has answered
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SmsConn gClient = nullptr;
bool gEnding = false;
bool gClosed = false;
int gSavesAnswered = 0;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Status RegisterClient(SmsConn conn, SmPointer, char* previousId) {
    char* id = SmsGenerateClientID(conn);
    std::string fallback = "1quavero-test-client";
    SmsRegisterClientReply(conn, id ? id : fallback.data());
    std::free(id);
    std::free(previousId);
    // As the protocol asks of a new client's first moments.
    SmsSaveYourself(conn, SmSaveLocal, False, SmInteractStyleNone, False);
    return 1;
}

void InteractRequest(SmsConn conn, SmPointer, int) {
    Say("interact");
    SmsInteract(conn);
}

void InteractDone(SmsConn, SmPointer, Bool) {}

void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void SaveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
    if (++gSavesAnswered == 1) {
        Say("registered");
        return;
    }
    Say(std::string("saved ") + (success ? "1" : "0"));
    if (gEnding) SmsDie(conn);
    else SmsSaveComplete(conn);
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    gClient = nullptr;
    gClosed = true;
    Say("closed");
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
    for (int i = 0; i < count; ++i) {
        const SmProp* p = props[i];
        if (std::strcmp(p->name, SmRestartStyleHint) == 0 && p->num_vals == 1)
            Say(std::string("property ") + p->name + " " +
                std::to_string(*static_cast<unsigned char*>(p->vals[0].value)));
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
    gClient = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    cb->register_client.callback = RegisterClient;
    cb->interact_request.callback = InteractRequest;
    cb->interact_done.callback = InteractDone;
    cb->save_yourself_request.callback = SaveYourselfRequest;
    cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
    cb->save_yourself_done.callback = SaveYourselfDone;
    cb->close_connection.callback = CloseConnection;
    cb->set_properties.callback = SetProperties;
    cb->delete_properties.callback = DeleteProperties;
    cb->get_properties.callback = GetProperties;
    return 1;
}

// Connections over the local socket only (ICE listens on TCP as well): no cookie to hand
// around.
Bool AnyLocalHost(char* host) {
    return host != nullptr &&
           (std::strncmp(host, "local/", 6) == 0 || std::strncmp(host, "unix/", 5) == 0);
}

}  // namespace

int main() {
    char error[256] = {};
    if (!SmsInitialize("quavero-test-sm", "1.0", NewClient, nullptr, AnyLocalHost, sizeof error,
                       error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], AnyLocalHost);
    char* ids = IceComposeNetworkIdList(count, listeners);
    Say(std::string("SESSION_MANAGER=") + ids);
    std::free(ids);

    std::vector<IceConn> connections;
    std::string input;
    while (!gClosed) {
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn c : connections) fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) return 0;
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string command = input.substr(0, end);
                input.erase(0, end + 1);
                if (!gClient) continue;
                if (command == "checkpoint")
                    SmsSaveYourself(gClient, SmSaveBoth, False, SmInteractStyleAny, False);
                if (command == "end") {
                    gEnding = true;
                    SmsSaveYourself(gClient, SmSaveBoth, True, SmInteractStyleAny, False);
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!(fds[1 + i].revents & POLLIN)) continue;
            IceAcceptStatus status;
            IceConn c = IceAcceptConnection(listeners[i], &status);
            if (!c) continue;
            while (IceConnectionStatus(c) == IceConnectPending)
                IceProcessMessages(c, nullptr, nullptr);
            if (IceConnectionStatus(c) == IceConnectAccepted) connections.push_back(c);
            else IceCloseConnection(c);
        }
        std::vector<IceConn> open;
        for (std::size_t i = 0; i < connections.size() && !gClosed; ++i) {
            IceConn c = connections[i];
            const bool ready = fds[1 + count + i].revents & (POLLIN | POLLHUP);
            if (ready && IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError)
                IceCloseConnection(c);
            else if (!gClosed) open.push_back(c);
        }
        connections = open;
    }
    return 0;
}
