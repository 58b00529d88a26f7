// Everything of the test harness in one include.
#pragma once

#include "game_folder.h"
#include "game_process.h"
#include "game_window.h"
#include "picture.h"
#include "process.h"
#include "sound_session.h"
#include "test_servers.h"
#include "x_session.h"
