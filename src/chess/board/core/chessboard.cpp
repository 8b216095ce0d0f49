#include "chess/board/core/chessboard.h"
