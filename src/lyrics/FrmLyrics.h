#pragma once

#include "core/CommonDialog.h"
#include "core/Controls.h"
#include "core/Form.h"

namespace quavero {

inline constexpr const char* kExportFilter = "Word Documents \"*.doc\"|*.doc";

// The lyrics viewer: the lyrics of the open track in a locked text box, with its menus.
class FrmLyrics : public Form {
public:
    explicit FrmLyrics(WindowHost* host);

    TextBox txtLyrics{"txtLyrics", {120, 120, 4095, 2895}, true};
    CommonDialog CommonDialog1{"", "Export Lyrics", kExportFilter, "doc"};

    MenuItem mnuFile{"mnuFile", "&File"};
    MenuItem mnuFilePrint{"mnuFilePrint", "Print Lyrics", "Ctrl+P"};
    MenuItem mnuFileOne{"mnuFileOne", "-"};
    MenuItem mnuFileClose{"mnuFileClose", "Close", "Ctrl+C"};
    MenuItem mnuLyrics{"mnuLyrics", "&Lyrics"};
    MenuItem mnuLyricsEdit{"mnuLyricsEdit", "Add/Edit Lyrics", "Ctrl+A"};
    MenuItem mnuLyricsExport{"mnuLyricsExport", "Export Lyrics", "Ctrl+E"};
    MenuItem mnuLyricsImport{"mnuLyricsImport", "Import Lyrics", "Ctrl+I"};
    MenuItem mnuLyricsSearch{"mnuLyricsSearch", "Search for Lyrics", "Ctrl+S"};
};

// The lyrics editor: an editable copy of the viewer's text and a picture Save button.
class FrmLyricsEdit : public Form {
public:
    explicit FrmLyricsEdit(WindowHost* host);

    TextBox txtLyrics{"txtLyrics", {120, 120, 4095, 2535}, false};
    ImageBox imgSave{"imgSave", {1320, 2760, 1545, 435}};
};

}  // namespace quavero
