#pragma once

#include "core/CommonDialog.h"

#include <string>

namespace quavero {

enum class MsgButtons { Ok, YesNo };
enum class MsgIcon { None, Question, Information };
enum class MsgResult { Ok, Yes, No };

// Modal boxes and file dialogs. Timer ticks and engine events go on being delivered while
// one of these waits, so callers read state afresh afterwards.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual MsgResult messageBox(const std::string& text, const std::string& title,
                                 MsgButtons buttons, MsgIcon icon) = 0;
    // Returns the typed text, or empty text when cancelled.
    virtual std::string inputBox(const std::string& prompt, const std::string& title,
                                 const std::string& proposed) = 0;
    // On a choice the dialog's fileName takes the chosen path and the result is true; on
    // cancel the name is kept (the next use offers it again) and the result is false, so
    // that a kept name is never taken for a choice.
    virtual bool showOpen(CommonDialog& dialog) = 0;
    virtual bool showSave(CommonDialog& dialog) = 0;
};

// The system's default printer. Positions are layout units (1/1440 inch) from the top left
// of the printable area. Nothing reaches the printer before endDoc(); a printer that is
// missing or failing throws AppError.
class Printer {
public:
    virtual ~Printer() = default;
    virtual void setFontSize(double points) = 0;
    virtual void setCurrentX(int units) = 0;
    virtual void setCurrentY(int units) = 0;
    // Prints a text and ends the line. Each line break inside starts a line at the left edge.
    virtual void printLine(const std::string& text) = 0;
    virtual void endDoc() = 0;
};

// Hands a document path or web address to the program the desktop associates with it.
// Returns above 32 for success, a failure code from 0 to 32 otherwise.
class ShellService {
public:
    virtual ~ShellService() = default;
    virtual int open(const std::string& target) = 0;
};

// The screen's size in layout units.
class Screen {
public:
    virtual ~Screen() = default;
    virtual int widthUnits() const = 0;
    virtual int heightUnits() const = 0;
};

}  // namespace quavero
