#pragma once
// The host window's texts and decisions as pure functions of plain values, so a table of cases
// tests them without a window. One host_logic_<concern>.h and .cpp per concern; include the
// header of the concern you use. This header gathers them all, for a reader who wants the lot.

#include "velmora/ui/main_window/host_logic_admin.h"
#include "velmora/ui/main_window/host_logic_audience.h"
#include "velmora/ui/main_window/host_logic_audience_windows.h"
#include "velmora/ui/main_window/host_logic_bgm.h"
#include "velmora/ui/main_window/host_logic_close.h"
#include "velmora/ui/main_window/host_logic_construction.h"
#include "velmora/ui/main_window/host_logic_frame.h"
#include "velmora/ui/main_window/host_logic_layout.h"
#include "velmora/ui/main_window/host_logic_library.h"
#include "velmora/ui/main_window/host_logic_lists.h"
#include "velmora/ui/main_window/host_logic_live.h"
#include "velmora/ui/main_window/host_logic_look_ahead.h"
#include "velmora/ui/main_window/host_logic_pads.h"
#include "velmora/ui/main_window/host_logic_queueing.h"
#include "velmora/ui/main_window/host_logic_sections.h"
#include "velmora/ui/main_window/host_logic_settings.h"
#include "velmora/ui/main_window/host_logic_show.h"
