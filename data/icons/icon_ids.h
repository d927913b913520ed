// Icon resource ids shared by the resource scripts and the code that loads them.
#pragma once

#define SLN_ICON_LOGO 1
// Keyboard styles: V dark, V light, E dark, E light from each base.
#define SLN_ICON_SL_BASE 100
#define SLN_ICON_STAR_BASE 104
#define SLN_ICON_FLAG_BASE 108
// The text service's keyboard-list icons: default, star, flag, logo, vi.
#define SLN_ICON_TIP_DEFAULT 200
#define SLN_ICON_TIP_STAR 201
#define SLN_ICON_TIP_FLAG 202
#define SLN_ICON_TIP_LOGO 203
#define SLN_ICON_TIP_VI 204
