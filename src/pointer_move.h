// How the window system takes the game's move of the pointer to a level's start point, and who
// draws the pointer during a run because of it.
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

// Has the window system draw the pointer as the library's current sprite. The library's own way,
// show_mouse, would also tick a 100 Hz timer whose only work, with the window system drawing,
// is to move a pointer the window system moves anyway.
void show_window_pointer();

// During a run on Xwayland (taken_while_hidden) the library draws the pointer's sprite itself;
// elsewhere the window system does. Called as a run begins and as it ends.
void pointer_for_run(pointer_move move);
void pointer_after_run(pointer_move move);

// Where the library draws the sprite itself, moves it to the pointer at once and sends the frame:
// the library's own timer would move it up to 10 ms after the game has judged the position.
void sprite_to_pointer(pointer_move move);

// A sprite the library draws itself must be off the screen while a picture is copied over it.
void sprite_off_for_copy(pointer_move move);
void sprite_back_after_copy(pointer_move move);
