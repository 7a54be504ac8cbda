#pragma once

#include "context/FrmMain.h"

#include <array>

namespace quavero {

// The speeds of the Play Speed menu, slowest first: each one's item and the rate it sets.
// The menu's commands and the media controls' rate both read them here.
struct PlaySpeed {
    MenuItem FrmMain::*item;
    double rate;
};
inline constexpr std::array kPlaySpeeds{PlaySpeed{&FrmMain::mnuPlaySpeedHalf, 0.5},
                                        PlaySpeed{&FrmMain::mnuPlaySpeedNormal, 1.0},
                                        PlaySpeed{&FrmMain::mnuPlaySpeedOneHalf, 1.5},
                                        PlaySpeed{&FrmMain::mnuPlaySpeedDouble, 2.0}};

}  // namespace quavero
