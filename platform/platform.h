// Platform services used by the engine and the game. Everything here is plain SDL2 / OpenGL /
// codec-library work; nothing knows about entities. One header per service:
//   window.h   - application title, the window with its OpenGL context, presenting, close request
//   draw2d.h   - 2D drawing over the OpenGL frame and text with a TrueType font
//   input.h    - keyboard (virtual-key codes) and joystick port 0, with scripted injection
//   audio.h    - WAV and Ogg Vorbis sounds on channels with volume, pan and pitch; loopback
//   pixmap.h   - pixel maps and image decoding (PNG, JPEG, BMP, TGA)
//   stream.h   - little-endian binary read stream
//   files.h    - file existence, current directory
//   log.h      - debug log (standard error) and fatal errors
//   random.h   - the seedable random generator
//   run_script.h - run options (--frames, --replay, --record, --screenshot-at ...) for any program
#pragma once

#include "platform/audio.h"
#include "platform/draw2d.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/pixmap.h"
#include "platform/random.h"
#include "platform/run_script.h"
#include "platform/stream.h"
#include "platform/window.h"
