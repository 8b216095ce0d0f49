#include "chess/board/chessboard.h"
