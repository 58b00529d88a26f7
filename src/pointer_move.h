// How the window system takes the game's move of the pointer to a level's start point.
#pragma once

enum class pointer_move {
   // An X server of its own: the library's move is the pointer's move.
   taken,
   // Xwayland: the compositor takes the move only while the window's own pointer is hidden.
   taken_while_hidden,
   // Xwayland under sway: no move made by a client ever reaches the compositor's pointer.
   lost,
};

pointer_move how_pointer_moves();
