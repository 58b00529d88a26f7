// Where everything is: the window, the picture and sound files, the menu buttons, the levels,
// the start and the finish, and the texts the game writes. The game, its tools, benchmarks and test
// harness all read these; moving a button or widening the margin is an edit here and nowhere else.
#pragma once

inline constexpr int window_width = 800;
inline constexpr int window_height = 600;
// Desktops match window rules and tiling layouts on the window's instance name as well as on its
// class, which the desktop entry's StartupWMClass names.
inline constexpr char window_instance_name[] = "steadyhand";
inline constexpr char window_class_name[] = "steadyhand";

struct screen_point {
   int x, y;
};

// Inclusive on all four sides, as the game tests the pointer against it.
struct screen_box {
   int left, top, right, bottom;
};

constexpr bool box_holds(const screen_box &box, int x, int y)
{
   return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

inline constexpr screen_box window_area = {0, 0, window_width - 1, window_height - 1};

enum class button_action { play, open_help, quit, back };

// A button answers a click inside its area; under the pointer its lit sprite is drawn with its
// top-left corner at sprite_corner, a little larger than the area, clipped by the window.
struct menu_button {
   const char *label;
   screen_box area;
   const char *lit_file;
   screen_point sprite_corner;
   int sprite_width, sprite_height;
   button_action action;
};

inline constexpr menu_button menu_buttons[] = {
   {"Start",
    {234, 217, 576, 293},
    "BITMAP/menu_start.bmp",
    {228, 211},
    355,
    89,
    button_action::play},
   {"Help",
    {263, 331, 543, 405},
    "BITMAP/menu_help.bmp",
    {257, 325},
    293,
    87,
    button_action::open_help},
   {"Exit", {279, 444, 526, 517}, "BITMAP/menu_exit.bmp", {273, 438}, 260, 86, button_action::quit},
};

// The help screen's one button runs to the window's bottom-right corner.
inline constexpr menu_button back_button = {
   "Back", {569, 525, 799, 599}, "BITMAP/menu_back.bmp", {564, 520}, 236, 80, button_action::back};

struct level_entry {
   const char *image_file;
   screen_point reference;  // the pixel whose colour is the level's path colour
   int banner_red;          // the red of "COMPLETED" after the level; the last has no banner
};

inline constexpr level_entry levels[] = {
   {"BITMAP/a.bmp", {404, 571}, 50},
   {"BITMAP/b.bmp", {429, 586}, 100},
   {"BITMAP/c.bmp", {420, 580}, 100},
   {"BITMAP/d.bmp", {400, 570}, 0},
};
inline constexpr int level_count = sizeof levels / sizeof levels[0];
// A level's number, 1 to level_count, is how players, its "LEVEL n" label, the tools and the
// tests name it; the table, and the play loop's level counter, count from 0.
constexpr const level_entry &numbered_level(int level)
{
   return levels[level - 1];
}

// The full-window pictures that are not levels.
inline constexpr char menu_picture[] = "BITMAP/menu.bmp";
inline constexpr char help_picture[] = "BITMAP/help.bmp";
inline constexpr char scary_picture[] = "BITMAP/scary.bmp";
// The pointer's sprite during a level; its top-left pixel is the point that is tested.
inline constexpr char pointer_picture[] = "BITMAP/cursor.bmp";

// A picture fills the window, or is a sprite drawn over another.
enum class picture_size { full_window, sprite };

// What a picture shows, which tells the tools how to draw it and what to check it for.
enum class picture_role { menu, menu_button, help, back_button, pointer, level, last_screen };

struct picture_entry {
   const char *file;  // under the game's folder
   picture_role role;
   int index;  // the button's in menu_buttons or the level's in levels; 0 for the others
};

inline constexpr int menu_button_count = sizeof menu_buttons / sizeof menu_buttons[0];
// The menu with its buttons, the help screen with its button, the pointer, the levels and the
// last screen.
inline constexpr int picture_count = 1 + menu_button_count + 2 + 1 + level_count + 1;

struct picture_catalogue {
   picture_entry entries[picture_count];
};

// Built from the tables above, so that a button or a level added there brings its picture.
constexpr picture_catalogue catalogue_pictures()
{
   picture_catalogue catalogue{};
   int at = 0;
   const auto add = [&](const char *file, picture_role role, int index) {
      catalogue.entries[at++] = {file, role, index};
   };
   add(menu_picture, picture_role::menu, 0);
   for (int i = 0; i < menu_button_count; ++i)
      add(menu_buttons[i].lit_file, picture_role::menu_button, i);
   add(help_picture, picture_role::help, 0);
   add(back_button.lit_file, picture_role::back_button, 0);
   add(pointer_picture, picture_role::pointer, 0);
   for (int i = 0; i < level_count; ++i)
      add(levels[i].image_file, picture_role::level, i);
   add(scary_picture, picture_role::last_screen, 0);
   // Thrown only while compiling: a count above that does not match fails the build.
   if (at != picture_count)
      throw "picture_count does not count the pictures added";
   return catalogue;
}
inline constexpr picture_catalogue picture_table = catalogue_pictures();

// Every picture the game reads.
inline constexpr const picture_entry (&pictures)[picture_count] = picture_table.entries;

// Where each try begins, and the pad around it that tells a start that was never moved to.
inline constexpr screen_point start_point = {400, 570};
inline constexpr screen_box start_pad = {368, 554, 455, 587};

// A pointer at or above this row has finished the level.
inline constexpr int finish_row = 38;

// "LEVEL n" is written into the level's picture here, in the library's 8 x 8 font; the box
// holds the widest label, "LEVEL 4".
inline constexpr screen_box label_box = {370, 10, 425, 17};

// Below the finish band the path keeps this many pixels of wall from the window's left, right
// and bottom edges: a quick hand moves some 15 px between two reports of the pointer, and a move
// from the path straight out of the window would be seen neither on the wall nor outside.
inline constexpr int wall_margin = 12;

// The sounds, under the game's folder.
inline constexpr char level_music_file[] = "SOUND/onestop.mid";
inline constexpr char game_over_music_file[] = "SOUND/gameover.mid";
inline constexpr char jingle_file[] = "SOUND/complete.wav";
inline constexpr char scream_file[] = "SOUND/scary_sound.wav";
inline constexpr const char *sound_files[] = {level_music_file, game_over_music_file, jingle_file,
                                              scream_file};

// The texts the game writes in the library's font, glyph_size pixels a glyph each way: each row
// is the text's top, each colour 0xRRGGBB. The notices are centred across the window, red on
// orange.
inline constexpr int glyph_size = 8;
inline constexpr char game_over_text[] = "GAME OVER";
inline constexpr char try_again_text[] = "try again: ENTER";
inline constexpr char banner_text[] = "COMPLETED";
// Followed by the level's number, in label_box.
inline constexpr char label_prefix[] = "LEVEL ";
inline constexpr unsigned notice_ink = 0xFF0000;
inline constexpr unsigned notice_paper = 0xFFC864;
inline constexpr int game_over_row = 300;
inline constexpr int try_again_row = 330;
inline constexpr int contact_row = 50;
// Whom to tell, shown on the last screen; the build's -DSTEADYHAND_CONTACT chooses it.
inline constexpr char contact_line[] = STEADYHAND_CONTACT;
// "LEVEL n" in blue on the notices' orange, in label_box.
inline constexpr unsigned label_ink = 0x0000FF;
// banner_text, centred at this row: the level table's red with full green, on grey-blue.
inline constexpr int banner_row = 250;
inline constexpr unsigned banner_green_blue = 0x00FF00;
inline constexpr unsigned banner_paper = 0x64699B;

// Where a text of `length` glyphs sits centred across the window with its top at `row`, as the
// library centres it.
constexpr screen_box centred_text_box(int length, int row)
{
   const int width = length * glyph_size;
   const int left = window_width / 2 - width / 2;
   return {left, row, left + width - 1, row + glyph_size - 1};
}
