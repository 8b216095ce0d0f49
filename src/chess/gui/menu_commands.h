#pragma once
// The main window's menu bar as one command table: every menu, item, identifier, label,
// accelerator and help text, and the handler that each command runs. The frame builds the
// bar from the table once start-up has ended and binds every item to its handler; the menu
// state enables and disables the items by the state of the problem and its jobs.
//
// The table's handlers stand in for one frame member per command (OnNewFile, OnFileOpen, ...):
// almost every one is a single call into the code that does the work, and one row holds the
// identifier, the label, the accelerator and that call together, where a member per command
// would repeat each identifier in the event table, the menu and the member's name. The
// commands of the canvas's context menus have a table of their own, which the frame binds as
// it binds the menu bar's: a popup menu's command goes to the canvas that shows it and, not
// handled there, on to the frame, so the frame's table serves them all, as it serves the
// same commands of the menu bar.

#include <vector>

// Command identifiers of the menu bar.
enum : int {
    ID_EXIT = 5006,
    ID_NEW_FILE = 6100,
    ID_FILE_OPEN_DEFAULT = 6101,
    ID_FILE_OPEN_SAMPLE = 6102,
    ID_FILE_OPEN = 6103,
    ID_FILE_SAVE = 6104,
    ID_FILE_SAVE_AS = 6105,
    ID_COPY = 6200,
    ID_COPY_WITHOUT_VARIANTS = 6201,
    ID_COPY_WITHOUT_VARIANTS_OR_TAGS = 6202,
    ID_COPY_FEN = 6203,
    ID_COPY_FULL_FEN = 6204,
    ID_PASTE = 6205,
    ID_PASTE_AS_MIRROR = 6206,
    ID_BULK_PASTE = 6207,
    ID_BULK_PASTE_PRIZED_ONLY = 6208,
    ID_ROTATE_90 = 6210,
    ID_SWAP_BLACK_AND_WHITE = 6211,
    ID_SHIFT_POS_LEFT = 6212,
    ID_SHIFT_POS_RIGHT = 6213,
    ID_SHIFT_POS_UP = 6214,
    ID_SHIFT_POS_DOWN = 6215,
    ID_COPY_MOVES_SHORT = 6220,
    ID_COPY_MOVES_FULL = 6221,
    ID_COPY_VARIANTS_SHORT = 6222,
    ID_COPY_VARIANTS_FULL = 6223,
    ID_SWITCH_POS_SETTING_MODE = 6224,
    ID_INC_STIPULATION = 6225,
    ID_DEC_STIPULATION = 6226,
    ID_INC_STIPULATION_BY_10 = 6227,
    ID_DEC_STIPULATION_BY_10 = 6228,
    ID_UNDO = 6230,
    ID_REDO = 6231,
    ID_FIND_IN_PDB = 6240,
    ID_FIND_IN_MESON = 6241,
    ID_PROBLEM_SOLVE = 6300,
    ID_PROBLEM_SOLVE_ALL_SOLUTIONS = 6301,
    ID_SOLVE_AND_SHOW_WHOLE_MAIN_VARIANT = 6302,
    ID_STOP_SOLVING = 6303,
    ID_PAUSE_SOLVING = 6304,
    ID_CONTINUE_SOLVING = 6306,
    ID_BLACK_DEFENCE = 6307,
    ID_BLACK_DEFENCE_THOROUGH = 6308,
    ID_SOLVE_IN_HYBRID_BRUTE_FORCE = 6310,
    ID_SOLVE_IN_BRUTE_FORCE = 6311,
    ID_SHOW_SETTINGS_OF_CURRENT_ANALYSIS = 6319,
    ID_MOVE_BACK = 6320,
    ID_REDO_MOVE = 6321,
    ID_COMMENT_LAST_MOVE = 6322,
    ID_NEXT_PROBLEM = 6330,
    ID_PREVIOUS_PROBLEM = 6331,
    ID_NEW_PROBLEM = 6332,
    ID_FIRST_PROBLEM = 6333,
    ID_LAST_PROBLEM = 6334,
    ID_PREVIOUSLY_VIEWED_PROBLEM = 6335,
    ID_RETURN_FROM_CTRL_MINUS = 6336,
    ID_ADD_TAG = 6340,
    ID_REMOVE_TAG = 6341,
    ID_APPEND_TAGS_FROM_FILE = 6342,
    ID_FIND_PROBLEM = 6345,
    ID_FIND_NEXT = 6346,
    ID_FIND_PREVIOUS = 6347,
    ID_GO_TO_PROBLEM_NUMBER = 6348,
    ID_FIND_SIMILAR_POSITIONS = 6350,
    ID_SAVE_AS_MAIN_VARIANT = 6500,
    ID_SAVE_AS_VARIANT = 6501,
    ID_SHOW_MAIN_VARIANT_MENU = 6502,
    ID_SHOW_VARIANT_MENU = 6503,
    ID_ANIMATE_MAIN_VARIANT_MENU = 6504,
    ID_ANIMATE_VARIANT_MENU = 6505,
    ID_STOP_VARIANT_ANIMATION = 6506,
    ID_REMOVE_VARIANT_MENU = 6507,
    ID_RENAME_CURRENT_VARIANT = 6508,
    ID_SELECT_HEUR_AND_FIND_SOLUTION = 6601,
    // The all-solutions twin of 6601: a free identifier of the Advanced menu.
    ID_SELECT_HEUR_AND_FIND_ALL_SOLUTIONS = 6602,
    ID_SORT_INDICATIONS = 6603,
    ID_RUN_REGRESSION_TEST = 6604,
    ID_RUN_SHORT_REGRESSION_TEST = 6605,
    ID_DISPLAY_TEMP_REG_STATUS = 6606,
    ID_DISPLAY_GLOBAL_REG_STATUS = 6607,
    ID_TEMP_REG_SAVE = 6608,
    ID_TEMP_REG_SAVE_AS = 6609,
    ID_TEMP_REG_READ = 6610,
    ID_TEMP_REG_READ_FROM = 6611,
    ID_TEMP_REG_CLEAR = 6612,
    ID_TEMP_REG_SAVE_AND_PIN = 6613,
    ID_TEMP_REG_UNPIN = 6614,
    ID_DISPLAY_POSITION_ID = 6615,
    ID_OPTIONS = 6616,
    ID_RUN_SCRIPT_TWS = 6617,
    ID_SHOW_NEXT_MAX_HASH_N = 6618,
    ID_SHOW_PREV_MAX_HASH_N = 6619,
    ID_DISPLAY_INFO_FROM_GLOB_REG = 6620,
    ID_NEXT_PRECALC_POS = 6621,
    ID_PREVIOUS_PRECALC_POS = 6622,
    ID_PASTE_POS_INDEX = 6623,
    ID_CHECK_FEN_CODES_FROM_FILE = 6625,
    ID_HELP_QUICK_START = 6800,
    ID_HELP_README = 6801,
    ID_HELP_FAQ = 6802,
    ID_HELP_HINTS = 6803,
    ID_HELP_SOLUTION_MODES = 6804,
    ID_HELP_ABOUT = 6805,
    // The canvas's context menus: a description link's menu, a move's comment and the
    // save-variant button's variant commands.
    ID_OPEN_LINK = 6900,
    ID_COPY_LINK = 6901,
    ID_EDIT_DESCRIPTION = 6902,
    ID_COMMENT_MOVE = 6910,
    ID_SAVE_MAIN_VARIANT = 6920,
    ID_SAVE_VARIANT_AS = 6921,
    ID_SHOW_MAIN_VARIANT = 6922,
    ID_SHOW_VARIANT = 6923,
    ID_ANIMATE_MAIN_VARIANT = 6924,
    ID_ANIMATE_VARIANT = 6925,
    ID_STOP_ANIMATING_VARIANT = 6926,
    ID_RENAME_VARIANT = 6927,
    ID_REMOVE_VARIANT = 6928,
};

// One item of a menu: identifier 0 is a separator. A command whose operation the program does
// not have yet carries no handler; its item stays disabled.
struct TMenuCommand {
    int m_nId;
    const char* m_szLabel;
    const char* m_szHelp;
    void (*m_pfnHandler)();
};

struct TMenuDefinition {
    const char* m_szTitle;
    std::vector<TMenuCommand> m_vecCommands;
};

// The six menus in the order of the bar.
const std::vector<TMenuDefinition>& GetMenuTable();
// The commands of the canvas's context menus, with the labels the canvas shows them under.
const std::vector<TMenuCommand>& GetContextMenuCommands();
// The label of a context-menu command (empty for an identifier the table does not hold).
const char* ContextMenuLabel(int id);
