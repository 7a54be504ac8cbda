/*
 * Answers D-Bus calls on the media player object by matching them against the slots and properties
 * that Qt's meta-object system records for two plain QObjects, one per MPRIS interface. Reads come
 * from MprisState, a mutex-guarded snapshot that set() replaces; commands go the other way,
 * wrapped by later() or raise() and posted to WindowJobs. A post that is turned down sets
 * refused_, which the dispatcher clears before invoking a slot or setter and reads right after to
 * pick the reply. introspect() builds its XML from the same meta-objects, so what is described and
 * what is matched stay in step.
 */
#include "ui/MprisObject.h"

#include "ui/MprisService.h"

#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaMethod>
#include <QMetaProperty>

#include <algorithm>
#include <cmath>

namespace quavero {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// The interface name is kept once, in the Q_CLASSINFO of the adaptor's class; method dispatch,
// property lookup and introspection all read it through here.
QString InterfaceOf(const QObject* adaptor) {
    const QMetaObject* mo = adaptor->metaObject();
    return QString::fromLatin1(mo->classInfo(mo->indexOfClassInfo("D-Bus Interface")).value());
}

// Joins the D-Bus type codes of the parameters in order, for comparison with a call's signature:
// SetPosition(QDBusObjectPath, qlonglong) gives "ox", Seek(qlonglong) gives "x", and a slot
// without parameters gives an empty string.
QString Signature(const QMetaMethod& m) {
    QString signature;
    for (int i = 0; i < m.parameterCount(); ++i)
        signature += QString::fromLatin1(QDBusMetaType::typeToSignature(m.parameterMetaType(i)));
    return signature;
}

// The adaptor's own slots (or signals) as the bus names them.
template <typename Each>
void EachMethod(const QObject* adaptor, QMetaMethod::MethodType type, Each each) {
    const QMetaObject* mo = adaptor->metaObject();
    // Starting at methodOffset() leaves out what QObject itself declares; from index 0, a slot
    // such as deleteLater() would be offered on the bus too.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == type && m.access() == QMetaMethod::Public) each(m);
    }
}

// The parameter names come from the declarations in the class, where they are capitalised
// (TrackId, Position), not from the definitions below, so renaming one there changes the published
// XML. A null direction leaves the attribute out, as for signals.
QString ArgumentsXml(const QMetaMethod& m, const char* direction) {
    QString xml;
    for (int i = 0; i < m.parameterCount(); ++i)
        xml += QStringLiteral("<arg name=\"%1\" type=\"%2\"%3/>")
                       .arg(QString::fromLatin1(m.parameterNames().at(i)),
                            QString::fromLatin1(
                                    QDBusMetaType::typeToSignature(m.parameterMetaType(i))),
                            direction ? QStringLiteral(" direction=\"%1\"")
                                                .arg(QString::fromLatin1(direction))
                                      : QString());
    return xml;
}

}  // namespace

// --- What the window showed ------------------------------------------------------------------

void MprisState::set(const MediaControlsState& state, std::int64_t positionUs) {
    const std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    positionUs_ = positionUs;
    // Stamped under the same lock as the position, so positionUs() can't pair a new position with
    // an old time. A steady clock keeps a change of the system time from moving the track.
    at_ = std::chrono::steady_clock::now();
}

MediaControlsState MprisState::state() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

std::int64_t MprisState::positionUs() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Reads state_ directly, because calling state() here would lock the non-recursive mutex a
    // second time.
    if (state_.status != PlaybackStatus::Playing) return positionUs_;
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - at_);
    // Elapsed time is scaled by the speed: set at 10,000,000 us with rate 1.5, two seconds later
    // it has moved 3,000,000 and stands at 13,000,000.
    const auto moved = static_cast<std::int64_t>(std::llround(double(since.count()) * state_.rate));
    // With a track length of 12,000,000 that 13,000,000 is cut to 12,000,000. The upper bound is
    // at least the position that was set, so a playing track whose length is 0 stays where it was
    // set instead of dropping to 0.
    return std::clamp<std::int64_t>(positionUs_ + moved, 0,
                                    std::max<std::int64_t>(positionUs_, state_.track.lengthUs));
}

// --- org.mpris.MediaPlayer2 -------------------------------------------------------------------

MprisRootAdaptor::MprisRootAdaptor(MprisObject& object) : QObject(&object), object_(object) {}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    QStringList types;
    for (const std::string& type : MediaMimeTypes()) types << QString::fromStdString(type);
    return types;
}

void MprisRootAdaptor::Raise() { object_.raise(); }

void MprisRootAdaptor::Quit() {
    object_.later([](MediaControls& c) { c.quit(); });
}

// --- org.mpris.MediaPlayer2.Player ------------------------------------------------------------

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisObject& object) : QObject(&object), object_(object) {}

QString MprisPlayerAdaptor::playbackStatus() const {
    return QString::fromLatin1(PlaybackStatusName(object_.state().status));
}
double MprisPlayerAdaptor::rate() const { return object_.state().rate; }
void MprisPlayerAdaptor::setRate(double rate) {
    // Only posts the change: rate() goes on returning the old value until a new snapshot is stored
    // with MprisState::set(). setVolume() works the same way.
    object_.later([rate](MediaControls& c) { c.setRate(rate); });
}
QVariantMap MprisPlayerAdaptor::metadata() const {
    return MprisService::trackMetadata(object_.state().track);
}
double MprisPlayerAdaptor::volume() const { return object_.state().volume; }
void MprisPlayerAdaptor::setVolume(double volume) {
    object_.later([volume](MediaControls& c) { c.setVolume(volume); });
}
qlonglong MprisPlayerAdaptor::position() const { return object_.positionUs(); }
bool MprisPlayerAdaptor::canGoNext() const { return object_.state().canGoNext; }
bool MprisPlayerAdaptor::canGoPrevious() const { return object_.state().canGoPrevious; }
bool MprisPlayerAdaptor::canPlay() const { return object_.state().canPlay; }
bool MprisPlayerAdaptor::canPause() const { return object_.state().canPause; }
bool MprisPlayerAdaptor::canSeek() const { return object_.state().canSeek; }

void MprisPlayerAdaptor::Next() {
    object_.later([](MediaControls& c) { c.next(); });
}
void MprisPlayerAdaptor::Previous() {
    object_.later([](MediaControls& c) { c.previous(); });
}
void MprisPlayerAdaptor::Pause() {
    object_.later([](MediaControls& c) { c.pause(); });
}
void MprisPlayerAdaptor::PlayPause() {
    object_.later([](MediaControls& c) { c.playPause(); });
}
void MprisPlayerAdaptor::Stop() {
    object_.later([](MediaControls& c) { c.stop(); });
}
void MprisPlayerAdaptor::Play() {
    object_.later([](MediaControls& c) { c.play(); });
}
void MprisPlayerAdaptor::Seek(qlonglong offset) {
    object_.later([offset](MediaControls& c) { c.seek(offset); });
}
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    // An id that yields no serial is dropped without touching refused_, so the caller still gets
    // an ordinary reply.
    const std::optional<int> serial = MprisService::trackSerial(trackId.path());
    if (!serial) return;  // not a track of ours
    object_.later(
            [serial = *serial, position](MediaControls& c) { c.setPosition(serial, position); });
}
void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    // An address of no local file does nothing; an empty path is refused as in any open.
    std::optional<std::string> path = MprisService::pathOfFileUri(uri);
    if (!path) return;
    // Taken before the move below, since the order in which the arguments of one call are
    // evaluated is not fixed and a moved-from path may already be empty.
    const std::size_t bytes = path->size();
    object_.later([path = std::move(*path)](MediaControls& c) { c.openFile(path); }, bytes);
}

// --- The object on the bus ----------------------------------------------------------------------

MprisObject::MprisObject(QDBusConnection bus, std::shared_ptr<const MprisState> state,
                         std::shared_ptr<WindowJobs> jobs, MediaControls& controls,
                         std::function<void()> raise) :
    BusEntrance(std::move(bus), QStringLiteral("a call of the media controls")),
    state_(std::move(state)),
    jobs_(std::move(jobs)),
    controls_(controls),
    raise_(std::move(raise)),
    root_(new MprisRootAdaptor(*this)),
    player_(new MprisPlayerAdaptor(*this)) {}

void MprisObject::later(Command command, std::size_t bytes) {
    // The job captures the controls themselves and not this, so it can still run after this object
    // is gone; the controls must outlive every posted job.
    MediaControls& controls = controls_;
    // The slots return nothing, so a refused post is passed back through the member; answer() and
    // answerProperties() read it as soon as the slot or setter returns.
    if (!jobs_->post(bytes, [&controls, command = std::move(command)] { command(controls); }))
        refused_ = true;
}

void MprisObject::raise() {
    if (!jobs_->post(0, raise_)) refused_ = true;
}

// Needs the exact name. An empty one finds nothing, which is why answerProperties() settles that
// case itself.
QObject* MprisObject::adaptor(const QString& interface) const {
    for (QObject* a : {static_cast<QObject*>(root_), static_cast<QObject*>(player_)})
        if (InterfaceOf(a) == interface) return a;
    return nullptr;
}

// A call of one of the adaptors' slots, by its name and the bus's signature of its arguments.
void MprisObject::answer(const QDBusMessage& call) {
    if (call.interface() == kProperties) {
        bus().send(answerProperties(call));
        return;
    }
    QObject* target = nullptr;
    QMetaMethod method;
    // D-Bus lets a method call leave out its interface; both adaptors are then searched, root_
    // first, and the first match is kept.
    for (QObject* a : {static_cast<QObject*>(root_), static_cast<QObject*>(player_)}) {
        if (!call.interface().isEmpty() && call.interface() != InterfaceOf(a)) continue;
        EachMethod(a, QMetaMethod::Slot, [&](const QMetaMethod& m) {
            if (!target && QString::fromLatin1(m.name()) == call.member() &&
                Signature(m) == call.signature()) {
                target = a;
                method = m;
            }
        });
    }
    // Arguments of the wrong type end here as well: Seek with a 32-bit integer has the signature
    // "i" instead of "x" and is answered with "no method Seek(i)".
    if (!target) {
        bus().send(call.createErrorReply(
                QDBusError::UnknownMethod,
                QStringLiteral("no method %1(%2)").arg(call.member(), call.signature())));
        return;
    }
    QList<QVariant> arguments = call.arguments();
    // Entry 0 is the place for a return value, null because the slots return void; the arguments
    // follow from entry 1. The signature match above is what makes these untyped pointers fit the
    // slot's parameters, and they point into the local list, which must live until metacall()
    // returns. SetPosition takes the most, two.
    void* argv[4] = {nullptr, nullptr, nullptr, nullptr};
    for (qsizetype i = 0; i < arguments.size() && i < 3; ++i) argv[i + 1] = arguments[i].data();
    // Cleared for every call, or an earlier refusal would be reported again.
    refused_ = false;
    // Runs the slot directly in the current thread, so refused_ is settled before the reply is
    // chosen.
    QMetaObject::metacall(target, QMetaObject::InvokeMetaMethod, method.methodIndex(), argv);
    bus().send(refused_ ? call.createErrorReply(QDBusError::LimitsExceeded,
                                                QStringLiteral("the player is busy; try again"))
                        : call.createReply());
}

QDBusMessage MprisObject::answerProperties(const QDBusMessage& call) {
    const QList<QVariant> args = call.arguments();
    const QString signature = call.signature();
    // Must come before any use of args: the three signatures accepted guarantee that args[0]
    // exists and is a string.
    if (!(signature == QStringLiteral("ss") || signature == QStringLiteral("s") ||
          signature == QStringLiteral("ssv")))
        return call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such arguments"));
    QObject* target = adaptor(args[0].toString());
    // No interface named: the one that has the property.
    if (args[0].toString().isEmpty() && args.size() >= 2)
        target = root_->metaObject()->indexOfProperty(args[1].toString().toLatin1()) >= 0
                         ? static_cast<QObject*>(root_)
                         : player_;
    // GetAll with an empty interface name ends here too, as it names no property to choose an
    // interface by.
    if (!target)
        return call.createErrorReply(QDBusError::UnknownInterface,
                                     QStringLiteral("no such interface"));
    const QMetaObject* mo = target->metaObject();
    if (call.member() == QStringLiteral("GetAll") && signature == QStringLiteral("s")) {
        QVariantMap all;
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
            all.insert(QString::fromLatin1(mo->property(i).name()), mo->property(i).read(target));
        return call.createReply(QVariant::fromValue(all));
    }
    const int index = args.size() >= 2 ? mo->indexOfProperty(args[1].toString().toLatin1()) : -1;
    // Turns away both -1, for an unknown name, and QObject's own objectName, whose index lies
    // below the offset.
    if (index < mo->propertyOffset())
        return call.createErrorReply(QDBusError::UnknownProperty,
                                     QStringLiteral("no such property"));
    const QMetaProperty property = mo->property(index);
    // Get replies with a D-Bus variant, so the value is wrapped; unwrapped, Rate would go out as a
    // bare double.
    if (call.member() == QStringLiteral("Get") && signature == QStringLiteral("ss"))
        return call.createReply(QVariant::fromValue(QDBusVariant(property.read(target))));
    if (call.member() == QStringLiteral("Set") && signature == QStringLiteral("ssv")) {
        if (!property.isWritable())
            return call.createErrorReply(QDBusError::PropertyReadOnly,
                                         QStringLiteral("the property is read-only"));
        QVariant value = qvariant_cast<QDBusVariant>(args[2]).variant();
        // Converts in place, so a related type is accepted: an integer 1 sent for Rate becomes
        // 1.0, while text that is no number is refused.
        if (!value.convert(property.metaType()))
            return call.createErrorReply(QDBusError::InvalidArgs,
                                         QStringLiteral("the value is of another type"));
        refused_ = false;
        // Calls the setter, which goes through later(); a plain reply therefore means that the
        // change was queued, not that it has taken effect.
        property.write(target, value);
        return refused_ ? call.createErrorReply(QDBusError::LimitsExceeded,
                                                QStringLiteral("the player is busy; try again"))
                        : call.createReply();
    }
    return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method"));
}

QString MprisObject::introspect(const QString&) const {
    QString xml;
    for (const QObject* a :
         {static_cast<const QObject*>(root_), static_cast<const QObject*>(player_)}) {
        const QMetaObject* mo = a->metaObject();
        xml += QStringLiteral("<interface name=\"%1\">").arg(InterfaceOf(a));
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            // Rate, for example, is described as type "d" with access "readwrite", since it has a
            // WRITE function; Position has none and comes out as "read".
            xml += QStringLiteral("<property name=\"%1\" type=\"%2\" access=\"%3\"/>")
                           .arg(QString::fromLatin1(p.name()),
                                QString::fromLatin1(QDBusMetaType::typeToSignature(p.metaType())),
                                p.isWritable() ? QStringLiteral("readwrite")
                                               : QStringLiteral("read"));
        }
        EachMethod(a, QMetaMethod::Slot, [&xml](const QMetaMethod& m) {
            xml += QStringLiteral("<method name=\"%1\">%2</method>")
                           .arg(QString::fromLatin1(m.name()), ArgumentsXml(m, "in"));
        });
        EachMethod(a, QMetaMethod::Signal, [&xml](const QMetaMethod& m) {
            xml += QStringLiteral("<signal name=\"%1\">%2</signal>")
                           .arg(QString::fromLatin1(m.name()), ArgumentsXml(m, nullptr));
        });
        xml += QStringLiteral("</interface>");
    }
    return xml;
}

}  // namespace quavero
