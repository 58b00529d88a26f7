// Routes through a level image as a careful hand takes them: along the middle of the path into
// the finish band, and walked with the real pointer at a mouse's pace.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "layout.h"

struct BITMAP;

namespace harness {

class x_client;

// Draws a pack of four levels with steadyhand-levels into `folder`, a fresh temporary folder;
// fails with the tool's words when it draws none.
::testing::AssertionResult draw_level_pack(const std::string &seed, const std::string &difficulty,
                                           std::string &folder);

// The level checker's roomiest route (route_width.h) along the path of the colour found at
// `start`, from `start` to the first pixel whose row is `finish_row` or less, never entering
// `avoid`: of the routes by side steps that keep farthest from the walls, the shortest, pixel by
// pixel. Empty when no route exists.
std::vector<screen_point> middle_route(BITMAP *image, screen_point start, int finish_row,
                                       screen_box avoid);

// The level checker's shortest route by side steps along the path of the colour found at
// `start`, from `start` to the first pixel whose row is `finish_row` or less, never entering
// `avoid`: it keeps to the inside of every bend, next to the wall. Empty when no route exists.
std::vector<screen_point> inside_route(BITMAP *image, screen_point start, int finish_row,
                                       screen_box avoid);

// The pointer positions of a hand that keeps to the middle of the path of the colour found at
// `start`, from `start` to the first pixel whose row is `finish_row` or less, never entering
// `avoid`: middle_route taken in moves of at most `longest_move` pixels along it. The game sees a
// move only when it reads the pointer, and on a busy machine several moves reach it as one, so
// every move's line from each of the `merged` positions before it stays on the path. Empty when no
// route exists.
std::vector<screen_point> hand_route(BITMAP *image, screen_point start, int finish_row,
                                     screen_box avoid, int longest_move = 6, int merged = 6);

// A route through the level picture in the file at `path`, from the game's start point into its
// finish band around the level's label, as `plan` draws it (hand_route when none is given).
// Empty when the file cannot be read or has no route. Starts Allegro with start_allegro.
using route_plan = std::function<std::vector<screen_point>(BITMAP *image)>;
std::vector<screen_point> level_file_route(const std::string &path, const route_plan &plan = {});

// A quick hand's single move from `via`, reached from `moves[from]`, to `to`, with how far
// along the path (in side steps from the start) it carries the pointer; `onto` is the index of
// `to` in `moves`, or moves.size() when it is none of them.
struct hand_jump {
   size_t from;
   screen_point via;
   screen_point to;
   int gained;
   size_t onto;
};

// The flick of at most `reach` pixels over a wall onto the path, into the finish band or below
// it, that skips the longest stretch of the path: below the band at least twice `reach`. It starts
// from a pixel that a short move from a position of `moves` reaches along the path; both of its
// ends keep a pixel of path around them. None when every such line stays on the path.
std::optional<hand_jump> longest_flick(BITMAP *image, const std::vector<screen_point> &moves,
                                       int reach, int finish_row, bool into_finish_band);

// The longest move of at most `reach` pixels from one position of `moves` to a later one whose
// line stays on the path, short of the finish band: a quick hand along a straight stretch. The
// line from each of the `merged` positions before it to its end, and from its start to each of
// the `merged` positions after it, stays on the path too.
std::optional<hand_jump> longest_straight_move(BITMAP *image,
                                               const std::vector<screen_point> &moves, int reach,
                                               int finish_row, size_t merged = 6);

// What a quick hand does on a level, one pointer event a move, from the start point: a flick of
// at most 40 px over the thinnest wall below or into the finish band (then on to the finish
// from where it landed, as if unnoticed); the longest straight move of 24 to 80 px along the
// path (then on to the finish); the middle of the path at 8 px a move; or a move from the path
// out of the window.
enum class quick_hand {
   flick_over_wall,
   straight_run,
   middle_at_8px,
   flick_into_band,
   out_of_window
};

// The moves of `kind` through `image`, the picture of a level with the game's start point;
// fails naming what the picture lacks for it.
::testing::AssertionResult quick_hand_moves(BITMAP *image, quick_hand kind,
                                            std::vector<screen_point> &steps);

// Of route[from + 1] to route[to - 1], the index of the first point that the straight line from
// route[from] reaches only across wall, as the game judges a move; none when every such line
// stays on the path of route[from]'s colour.
std::optional<size_t> first_across_wall(BITMAP *image, const std::vector<screen_point> &route,
                                        size_t from, size_t to);

// Moves the real pointer through `route`, one pointer event a move, each move once the X server
// has taken the one before, `pace_s` apart (none: as fast as the X server takes them). The game
// judges every move it is sent, however late it reads them, so nothing waits for the game.
void walk_route(x_client &hand, const std::vector<screen_point> &route, double pace_s = 0.0);

}  // namespace harness
