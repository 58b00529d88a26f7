// Everything of the test harness in one include.
#pragma once

#include "bmp_file.h"
#include "game_driver.h"
#include "game_folder.h"
#include "game_process.h"
#include "game_window.h"
#include "install.h"
#include "level_route.h"
#include "picture.h"
#include "process.h"
#include "sound_session.h"
#include "temp_folder.h"
#include "test_servers.h"
#include "tool_allegro.h"
#include "wayland_session.h"
#include "window_manager.h"
#include "x_session.h"
