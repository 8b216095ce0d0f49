/*
 * Supplies the program's user-visible strings in Polish, English or Ukrainian by testing one
 * shared number, g_lCurrentLanguage, on every call. Two routes lead to a text: the four general
 * captions pass separate global pointers to PickCaption, while the functions made by UI_TEXT keep
 * a private table of three entries and hand it to Pick. Both routes return a pointer to existing
 * characters and build nothing, so a caller must not free or write to the result. Several entries
 * are only pieces of a sentence, with a leading line break, a trailing blank or an unclosed
 * parenthesis, and those characters matter when the pieces are joined.
 */
#include "chess/util/ui_texts.h"

// Host of the online tablebase service, named in two option texts.
#define TABLEBASE_HOST L"tablebase.lichess.ovh"

// Shared by both pickers and read afresh on each call, so a new value takes effect with the next
// text fetched. A pointer fetched earlier does not follow: a label filled while this is 1 stays
// English after a change to 0 until its text is asked for again. Nothing here checks what is
// stored; the pickers handle values outside 0 to 2 themselves. The constant initial value is in
// place before any code runs, so texts requested during the start-up of other globals come out in
// English.
int64_t g_lCurrentLanguage = 1;

// The characters are constant but the pointer itself is not, and the header declares these names
// extern in the same form. Adding a second const to the definition alone would make it disagree
// with that declaration. Since the pointers are ordinary variables, an assignment elsewhere is
// possible and would show up in the next caption fetched. The Polish variable of each group is
// chosen for language 0 only.
const wchar_t* wszQuestionPol = L"Pytanie";
// The English variable of a group also serves every language number other than 0 and 2, so it has
// to stay a valid string even if no user selects English. With the language at 7, for instance,
// the question caption is this one.
const wchar_t* wszQuestionEng = L"Question";
// Ukrainian letters stand directly in the wide literal, as Polish ones do further down, so the
// compiler has to read this source in the encoding it is saved in. Saving it in another encoding
// can garble the captions without any compile error.
const wchar_t* wszQuestionUkr = L"Питання";
// Header code can use these variables directly instead of calling LangInformationCaption. Such a
// use gets one fixed language and has to make its own choice from g_lCurrentLanguage, including
// the fallback to English for numbers outside 0 to 2.
const wchar_t* wszInformationPol = L"Informacja";
const wchar_t* wszInformationEng = L"Information";
const wchar_t* wszInformationUkr = L"Інформація";
// These captions are independent of the message texts below, even where the wording overlaps. The
// Ukrainian caption's word also opens the Ukrainian text of LangOptionDlgCustomSchedulerWarning,
// but as part of another literal, so a change to the caption leaves that message as it was.
const wchar_t* wszWarningPol = L"Ostrzeżenie";
const wchar_t* wszWarningEng = L"Warning";
const wchar_t* wszWarningUkr = L"Увага";
// This is the general error caption. Data generation has a longer one of its own in
// LangGenErrorCaption, which comes from a UI_TEXT table, so rewording the variables here does not
// affect it.
const wchar_t* wszErrorPol = L"Błąd";
const wchar_t* wszErrorEng = L"Error";
const wchar_t* wszErrorUkr = L"Помилка";

namespace {

using TTexts = const wchar_t* const[3];

// Compares the language as an unsigned number, so negative values give English too.
const wchar_t* Pick(TTexts& texts)
{
    // One comparison covers both ends of the range. For 2 the test holds and texts[2] is returned;
    // for 3 it fails and texts[1] is used. For -1 the cast gives 18446744073709551615, which is
    // also above 2, so English results again. A signed comparison would let -1 through and index
    // in front of the table. The bound 2 is tied to the three entries of TTexts, so a further
    // language needs the array size, this bound and every UI_TEXT entry changed together, as well
    // as PickCaption and its callers.
    return (uint64_t)g_lCurrentLanguage <= 2 ? texts[g_lCurrentLanguage] : texts[1];
}

// Takes the three candidates as arguments instead of a table because they live in separate global
// variables. The callers read those variables on each call, so a reassigned caption is seen at
// once, whereas a static table filled from them would keep the pointers it got at its first use.
// The parameters share one type, so the compiler cannot notice swapped languages: the order must
// remain Polish, English, Ukrainian, the same as in the UI_TEXT tables. The result is whichever
// pointer was passed in, with no check for null.
const wchar_t* PickCaption(const wchar_t* pol, const wchar_t* eng, const wchar_t* ukr)
{
    // The conditions group from the right: 0 is tested first, then 2, and whatever is left falls
    // to English. So 0 gives pol, 2 gives ukr, and 1, 3 and -1 all give eng. No index is formed,
    // so no range test is needed here, unlike in Pick. The outcome must agree with Pick for every
    // number; otherwise a message box could show its caption in one language and its text in
    // another.
    return g_lCurrentLanguage == 0 ? pol : g_lCurrentLanguage == 2 ? ukr : eng;
}

}  // namespace

// Defines the text function of one three-language table.
#define UI_TEXT(name, ...)                   \
    const wchar_t* name()                    \
    {                                        \
        static TTexts texts = {__VA_ARGS__}; \
        return Pick(texts);                  \
    }

// Looks up the caption at the moment of the call and stores nothing. A box whose caption comes
// from here and whose text comes from a UI_TEXT function is in a single language as long as
// g_lCurrentLanguage does not change between the two calls. With the value 2 both are Ukrainian;
// with 3 both fall back to English.
const wchar_t* LangQuestionCaption()
{
    // Only pointers are passed, so all three are read although one is used, and no characters are
    // copied. With the language at 0 the result is "Pytanie".
    return PickCaption(wszQuestionPol, wszQuestionEng, wszQuestionUkr);
}

// Returns the current value of one of the three information variables, not a private copy. Callers
// that compare captions should compare characters, since equal wording elsewhere, such as the same
// word in another literal, need not have the same address.
const wchar_t* LangInformationCaption()
{
    // The group passed here has to match the function's kind. Every caption variable has the same
    // type, so a name from the warning or error group would compile as well and merely put the
    // wrong title on the box. With the language at 1 the result is "Information".
    return PickCaption(wszInformationPol, wszInformationEng, wszInformationUkr);
}

// The result can be kept and used later, because the literal behind it is never released, but it
// then stays in the language that was current at the call. Ask again for each new box if the
// language may have changed in between.
const wchar_t* LangWarningCaption()
{
    // With the language at 0 this gives "Ostrzeżenie", and with 5 it gives "Warning", since 5
    // matches neither of the numbers PickCaption tests.
    return PickCaption(wszWarningPol, wszWarningEng, wszWarningUkr);
}

// Needs no memory allocation and no earlier set-up call, so it can still supply a title when the
// failure being reported is itself a lack of memory. The same holds for the matching text from
// LangGenErrorAllocatingMemory.
const wchar_t* LangErrorCaption()
{
    // With the language at 0 the result is "Błąd", with 1 it is "Error", and with 2 it is
    // "Помилка".
    return PickCaption(wszErrorPol, wszErrorEng, wszErrorUkr);
}

// Becomes a complete function definition, so no semicolon follows. Here 0, 1 and 2 select the
// first, second and third string. Commas outside the quotes separate the languages; literals with
// no comma between them join into one string, which is how long entries span several lines.
// Dropping the comma between two languages still compiles: those texts fuse and the last table
// slot becomes null, so Ukrainian would return a null pointer. A fourth string does not compile.
// TABLEBASE_HOST is a wide literal too, so it joins its neighbours. Keep the name equal to the
// header's declaration, or callers fail to link.
UI_TEXT(LangOperationFailed, L"Operacja nie powiodła się", L"Operation failed",
        L"Операція не вдалася")

UI_TEXT(LangCommentsCanBeAddedToMovesFromVariants,
        L"Możliwe jest dodawanie komentarzy tylko do ruchów będących częścią wariantu (użyj prawego "
        L"klawisza myszy na ikonie po prawej stronie panelu ruchów, aby wyświelić menu kontekstowe "
        L"wariantów).",
        L"You can add comments only to moves that belong to a variant (right click on the icon "
        L"right to the moves panel to open variants context menu)",
        L"Ви можете додавати коментарі лише до ходів, які належать до варіанта (клацніть правою "
        L"кнопкою миші на значку праворуч від панелі рухів, щоб відкрити контекстне меню варіантів)")

UI_TEXT(LangErrorPastingDataFromClipboard, L"Błąd podczas wklejania danych ze schowka",
        L"Error pasting data from clipboard", L"Помилка під час вставлення даних з буфера обміну")

UI_TEXT(LangPositionSettingMode,
        L"Tryb ustawiania pozycji\n(użyj narzędzia \"ręka\" - w prawym dolnym rogu szachownicy - "
        L"aby wyjść z trybu ustawiania pozycji)\n\nTutaj przeciągnij bierki, które chcesz usunąć z "
        L"szachownicy (możesz też użyć prawego przycisku myszy)\n\nAby postawić bierkę na "
        L"szachownicy, przeciągnij ją na szachownicę z prostokąta powyżej (możesz też kliknąć "
        L"bierkę powyżej, a potem pole szachownicy, na którym chcesz ją postawić). Możesz też "
        L"wkleić do okna programu kod FEN pozycji.\n\nKażdą zmianę można cofnąć (Ctrl+Z) lub "
        L"ponowić (Ctrl+Y)",
        L"Position setting mode\n(use the \"hand\" tool - at the bottom right corner of the board "
        L"- to exit the position setting mode)\n\nHere drag'n'drop pieces you want to remove from "
        L"chessboard (alternatively, you can use the right mouse button to do this)\n\nTo place a "
        L"piece on the board, drag it onto the board from the rectangle above (alternatively, you "
        L"can click on the piece above and then on the square on the board where you want to place "
        L"it). Also note that you can paste the FEN code of the position into the program "
        L"window.\n\nEvery change can be undone (Cltr+Z) or redone (Ctrl+Y)",
        L"Режим встановлення позиції\n(скористайтеся інструментом \"рука\" - у правому нижньому "
        L"куті дошки - щоб вийти з режиму встановлення позиції)\n\nСюди перетягніть фігури, які "
        L"хочете прибрати з шахівниці (також можна скористатися правою кнопкою миші)\n\nЩоб "
        L"поставити фігуру на дошку, перетягніть її на дошку з прямокутника вище (також можна "
        L"клацнути фігуру вище, а потім поле дошки, на яке її треба поставити). Також можна "
        L"вставити у вікно програми FEN-код позиції.\n\nКожну зміну можна скасувати (Ctrl+Z) або "
        L"повторити (Ctrl+Y)")

UI_TEXT(LangRightClickForVariantsContextMenu,
        L"Kliknij, aby przełączyć warianty, lub kliknij prawym przyciskiem, aby wyświetlić menu "
        L"kontekstowe wariantów/odgałęzień",
        L"Click to switch variants or right click to display context menu with variants/branches",
        L"Клацніть, щоб перемкнути варіанти, або клацніть правою кнопкою, щоб показати контекстне "
        L"меню варіантів/відгалужень")

UI_TEXT(LangRightClickToCommentMove,
        L"Naciśnij prawy przycisk myszy, aby dodać komentarz do posunięcia (dostępne tylko, gdy "
        L"posunięcie należy już do wariantu). Naciśnij lewy przycisk myszy, aby wykonać to "
        L"posunięcie na szachownicy.",
        L"Press the right mouse button to add a comment to the move (available only if the move is "
        L"already a part of a variant). Press the left mouse button to make this move on the "
        L"chessboard.",
        L"Натисніть праву кнопку миші, щоб додати коментар до ходу (доступно лише, якщо хід уже "
        L"належить до варіанту). Натисніть ліву кнопку миші, щоб зробити цей хід на шахівниці.")

UI_TEXT(LangOptionsDlgThreads, L"Liczba wątków ^ liczba poziomów wielowątkowości",
        L"Num.of threads ^ num.of multithreading levels",
        L"К-сть потоків ^ к-сть рівнів багатопотоковості")

UI_TEXT(LangOptionsDlgRepeteadPositions, L"Dodawaj powtórzone pozycje do danych tymczasowych",
        L"Add repeated positions to temporary data",
        L"Додавати повторені позиції до тимчасових даних")

UI_TEXT(LangOptionsDlgRepeteadPositionsYes, L"Tak (quick mode)", L"Yes (quick mode)",
        L"Так (quick mode)     ")

UI_TEXT(LangOptionsDlgRepeteadPositionsNo, L"Nie (safe mode)", L"No (safe mode)",
        L"Ні (safe mode)     ")

UI_TEXT(LangOptionsDlgMaxPercentOfRAMForTempReg,
        L"Maks. % pamięci RAM, jaki mogą zająć dane tymczasowe zadania",
        L"Max. % of RAM that temporary data of a problem can occupy",
        L"Макс. % RAM, який можуть займати тимчасові дані задачі")

UI_TEXT(LangOptionsDlgNumOfSchedulerLevels, L"Liczba poziomów harmonogramu (domyślnie=6, wył.=0)",
        L"Num.of scheduler levels (default=6, off=0)",
        L"К-сть рівнів планувальника (типово=6, вимк.=0)")

UI_TEXT(LangOptionsDlgUseMainVariantAsSortInd,
        L"Używaj wariantu głównego jako wskazówek sortowania dla silnika (może przyspieszyć "
        L"rozwiązywanie)",
        L"Use main variant as sort indications for engine (can speed up solving)",
        L"Використовувати основний варіант як вказівки сортування для рушія (може пришвидшити "
        L"розв'язування)")

UI_TEXT(LangOptionsDlgMaxPercentOfRAMForGlobReg,
        L"Maks. % pamięci, jaki mogą zająć dane prekalkulowane/Nalimova",
        L"Max. % of memory that precalculated/Nalimov data can occupy",
        L"Макс. % пам'яті, який можуть займати попередньо обчислені дані/дані Налімова")

UI_TEXT(LangOptionsDlgNumOfMoveLevelsFromSyzygy,
        L"Liczba poziomów posunięć z rozwiązaniami pobieranymi "
        L"z " TABLEBASE_HOST L" (domyślnie=1, wył.=0, wył. także w GUI=-1)",
        L"Num.of move levels with solutions taken "
        L"from " TABLEBASE_HOST L" (default=1, off=0, even in GUI off=-1)",
        L"К-сть рівнів ходів із розв'язками "
        L"з " TABLEBASE_HOST L" (типово=1, вимк.=0, вимк. і в GUI=-1)")

UI_TEXT(LangOptionsDlgAlwaysClearTempRegOnStart,
        L"Zawsze czyść dane tymczasowe przy rozpoczęciu rozwiązywania",
        L"Always clear temporary data when starting solving",
        L"Завжди очищати тимчасові дані на початку розв'язування")

UI_TEXT(LangOptionsDlgAlwaysDisplayHeurSelDlg, L"Zawsze wyświetlaj okno wyboru heurystyk",
        L"Always display heuristics selection dialog", L"Завжди показувати вікно вибору евристик")

UI_TEXT(LangOptionsDlgAlwaysDisplayMainVariant,
        L"Zawsze wyświetlaj wariant główny przy przejściu do zadania",
        L"Always display main variant when navigating to a problem",
        L"Завжди показувати основний варіант під час переходу до задачі")

UI_TEXT(LangOptionsDlgMinimizeToSysTray,
        L"Minimalizuj program do obszaru powiadomień (zasobnik systemowy)",
        L"Minimize program to notification area (sys.tray)",
        L"Згортати програму в область сповіщень (системний лоток)")

UI_TEXT(LangOptionsDlgWriteFullLog, L"Zapisuj pełny log analizy (niezalecane)",
        L"Write full log of analysis (unrecommended)",
        L"Записувати повний журнал аналізу (не рекомендується)")

UI_TEXT(LangOptionsDlgWarnIfNotFirstInstance,
        L"Ostrzegaj, jeśli to nie pierwsza instancja programu",
        L"Warn if not the first instance of program",
        L"Попереджати, якщо це не перший екземпляр програми")

UI_TEXT(LangWrnNotFirstInstance,
        L"Inna instancja tego programu działa już w tym folderze.\n\nInstancje nie widzą nawzajem swoich zmian: "
        L"mogą nadpisać swoją pracę w tych samych plikach (pliki .cp z problemami szachowymi, opcje, dane "
        L"tymczasowe), a limity pamięci w opcjach są przewidziane dla jednej instancji, więc dwie mogą zająć "
        L"więcej pamięci, niż ma komputer.",
        L"Another instance of this program is already running in this folder.\n\nInstances do not see each "
        L"other's changes: they might overwrite each other's work in the same files (the .cp files of chess "
        L"problems, the options, the temporary data), and the memory limits of the options are meant for one "
        L"instance, so two can take more memory than the machine has.",
        L"Інший екземпляр цієї програми вже працює в цій теці.\n\nЕкземпляри не бачать змін один одного: вони "
        L"можуть перезаписати роботу один одного в тих самих файлах (файли .cp із шаховими задачами, параметри, "
        L"тимчасові дані), а обмеження пам'яті в параметрах розраховані на один екземпляр, тож два можуть "
        L"зайняти більше пам'яті, ніж має комп'ютер.")

UI_TEXT(LangInfoNotFirstInstance, L"Inna instancja programu działa w tym folderze.",
        L"Another instance of the program is running in this folder.",
        L"Інший екземпляр програми працює в цій теці.")

UI_TEXT(LangOptionsDlgEnableManualEngineControl, L"Włącz ręczne sterowanie silnikiem",
        L"Enable manual engine control", L"Увімкнути ручне керування рушієм")

UI_TEXT(LangOptionsDlgUsePredefinedSettings,
        L"Używaj predefiniowanych zoptymalizowanych ustawień dla znanych kompozycji",
        L"Use predefined optimized settings for known compositions",
        L"Використовувати заздалегідь визначені оптимізовані налаштування для відомих композицій")

UI_TEXT(LangOptionsDlgAutoSave, L"Automatyczny zapis danych tymczasowych",
        L"Autosave of temporary data", L"Автозбереження тимчасових даних")

UI_TEXT(LangOptionsDlgUseGlobalRules, L"Używaj reguł globalnych", L"Use global rules",
        L"Використовувати глобальні правила")

UI_TEXT(LangOptionsDlgSolutionDetails, L"Twórz szczegóły rozwiązania", L"Create solution details",
        L"Створювати подробиці розв'язку")

UI_TEXT(LangOptionsDlgSolutionDetailsMoves, L"posunięć", L"moves", L"ходів")

UI_TEXT(LangNo, L"Nie", L"No", L"Ні   ")

UI_TEXT(LangYes, L"Tak", L"Yes", L"Так")

UI_TEXT(LangYesAndOpenFile, L"Tak i otwórz plik", L"Yes and open file",
        L"Так, і відкрити файл                  ")

UI_TEXT(LangCancel, L"&Anuluj", L"&Cancel", L"Анулювати")

UI_TEXT(LangOptionsDlgIncorrectPrecalcDataMemRatio,
        L"Niewłaściwa wartość w polu proporcji pamięci dla danych prekalkulowanych.",
        L"Improper value in field with memory ratio for precalculated data.",
        L"Неприпустиме значення в полі частки пам'яті для попередньо обчислених даних.")

UI_TEXT(LangOptionsDlgIncorrectTempRegMemRatio,
        L"Niewłaściwa wartość w polu proporcji pamięci dla danych tymczasowych.",
        L"Improper value in field with memory ratio for temporary data.",
        L"Неприпустиме значення в полі частки пам'яті для тимчасових даних.")

UI_TEXT(LangOptionsDlgInvalidSchedulerLevels,
        L"Nieprawidłowa liczba poziomów harmonogramu (min=0, maks=",
        L"Invalid number of scheduler levels (min=0, max=",
        L"Недійсна кількість рівнів планувальника (мін=0, макс=")

UI_TEXT(LangOptionsDlgIncorrectSyzygyLevels,
        L"Nieprawidłowa liczba poziomów analizy z rozwiązaniami pobieranymi "
        L"z " TABLEBASE_HOST L" (min=-1, maks=",
        L"Invalid number of levels of analysis with solutions dowanloaded "
        L"from " TABLEBASE_HOST L" (min=-1, max=",
        L"Недійсна кількість рівнів аналізу з розв'язками, завантаженими "
        L"з " TABLEBASE_HOST L" (мін=-1, макс=")

UI_TEXT(LangOptionsDlgTooManyThreads, L"Zbyt wiele wątków i/lub poziomów wielowątkowości.",
        L"Too many threads and/or multithreading levels.",
        L"Забагато потоків та/або рівнів багатопотоковості.")

UI_TEXT(LangOptionsDlgManualEngineControlMsg,
        L"Pamiętaj, że ręczne sterowanie silnikiem (dostępne z menu kontekstowego obszaru postępu) "
        L"należy stosować bardzo ostrożnie, inaczej może prowadzić do pominięcia rozwiązań lub "
        L"fałszywych wyników.",
        L"Note that manual engine control (reachable from context menu in progress info area) "
        L"should be used very carefully, otherwise can result in skipping solutions or false "
        L"positives.",
        L"Зверніть увагу, що ручним керуванням рушієм (доступним з контекстного меню області "
        L"поступу) слід користуватися дуже обережно, інакше можна пропустити розв'язки або "
        L"отримати хибні результати.")

UI_TEXT(LangOptionsDlgImproperAutoSave, L"Nieprawidłowe ustawienia automatycznego zapisu",
        L"Invalid settings for auto save", L"Недійсні налаштування автозбереження")

UI_TEXT(LangOptionsDlgLoggingAndSchedulerWarning,
        L"Pełne logowanie analizy jest włączone. Dla czytelności/liniowości zapisów loga zaleca "
        L"się wyłączenie harmonogramu.",
        L"Full analysis logging is on. It is highly recommended to switch off scheduler for "
        L"readability/linearity of log records.",
        L"Повне журналювання аналізу ввімкнено. Для читабельності/лінійності записів журналу "
        L"наполегливо рекомендується вимкнути планувальник.")

UI_TEXT(LangOptionDlgCustomSchedulerWarning,
        L"Uwaga: ponieważ SchedulerLevels=0, własny harmonogram będzie wyłączony",
        L"Note: Due to SchedulerLevels=0, Custom scheduler will be off",
        L"Увага: через SchedulerLevels=0 власний планувальник буде вимкнено")

UI_TEXT(LangErrImproperFENCode, L"Nieprawidłowy kod FEN.", L"Improper FEN code.",
        L"Недійсний код FEN.")

UI_TEXT(LangErrImpoperNumberOfMoves, L"Nieprawidłowa liczba posunięć", L"Improper number of moves",
        L"Недійсна кількість ходів")

UI_TEXT(LangErrImproperNumOfPiecesOnBoard, L"Nieprawidłowa liczba bierek na szachownicy.",
        L"Improper number of pieces on chessboard.", L"Недійсна кількість фігур на шахівниці.")

UI_TEXT(LangErrImproperNumOfFiguresOnBoard, L"Nieprawidłowa liczba figur na szachownicy.",
        L"Improper number of figures on chessboard.",
        L"Недійсна кількість легких і важких фігур на шахівниці.")

UI_TEXT(LangErrImproperNumOfWhitePiecesOnBoard,
        L"Nieprawidłowa liczba białych bierek na szachownicy.",
        L"Improper number of white pieces on chessboard.",
        L"Недійсна кількість білих фігур на шахівниці.")

UI_TEXT(LangErrImproperNumOfBlackPiecesOnBoard,
        L"Nieprawidłowa liczba czarnych bierek na szachownicy.",
        L"Improper number of black pieces on chessboard.",
        L"Недійсна кількість чорних фігур на шахівниці.")

UI_TEXT(LangErrImproperNumOfWhiteFiguresOnBoard,
        L"Nieprawidłowa liczba białych figur na szachownicy.",
        L"Improper number of white figures on chessboard.",
        L"Недійсна кількість білих легких і важких фігур на шахівниці.")

UI_TEXT(LangErrImproperNumOfBlackFiguresOnBoard,
        L"Nieprawidłowa liczba czarnych figur na szachownicy.",
        L"Improper number of black figures on chessboard.",
        L"Недійсна кількість чорних легких і важких фігур на шахівниці.")

UI_TEXT(LangErrImproperNumOfMajorFiguresOnBoard,
        L"Nieprawidłowa liczba figur ciężkich na szachownicy.",
        L"Improper number of major figures on chessboard.",
        L"Недійсна кількість важких фігур на шахівниці.")

UI_TEXT(LangErrImproperNumOfWhiteMajorFigures, L"Nieprawidłowa liczba białych figur ciężkich.",
        L"Improper number of white major figures.", L"Недійсна кількість білих важких фігур.")

UI_TEXT(LangErrImproperNumOfBlackMajorFigures, L"Nieprawidłowa liczba czarnych figur ciężkich.",
        L"Improper number of black major figures.", L"Недійсна кількість чорних важких фігур.")

UI_TEXT(LangErrImproperNumOfPawns, L"Nieprawidłowa liczba pionów na szachownicy.",
        L"Improper number of pawns on chessboard.", L"Недійсна кількість пішаків на шахівниці.")

UI_TEXT(LangErrImproperNumOfWhitePawns, L"Nieprawidłowa liczba białych pionów na szachownicy.",
        L"Improper number of white pawns on chessboard.",
        L"Недійсна кількість білих пішаків на шахівниці.")

UI_TEXT(LangErrImproperNumOfBlackPawns, L"Nieprawidłowa liczba czarnych pionów na szachownicy.",
        L"Improper number of black pawns on chessboard.",
        L"Недійсна кількість чорних пішаків на шахівниці.")

UI_TEXT(LangErrCannotSearchByHeurAsSolvingIsPending,
        L"Trwa rozwiązywanie zadania - wyszukiwanie według heurystyk jest niedostępne do jego "
        L"zakończenia.",
        L"Problem solving is pending - search by heuristics is unavailable until solving is "
        L"complete.",
        L"Триває розв'язування задачі - пошук за евристиками недоступний до його завершення.")

UI_TEXT(LangWrnSearchByHeurIsTimeConsuming,
        L"Wybrano wyszukiwanie według heurystyk - takie wyszukiwanie może być czasochłonne. Czy "
        L"chcesz kontynuować?",
        L"Search by heuristics is selected - such search may be time-consuming. Do you want to "
        L"continue?",
        L"Вибрано пошук за евристиками - такий пошук може тривати довго. Бажаєте продовжити?")

UI_TEXT(LangErrInvalidRegExp, L"Niedozwolone wyrażenie regularne.\n\nSzczegóły błędu:\n",
        L"Illegal regular expression.\n\nError details:\n",
        L"Неприпустимий регулярний вираз.\n\nПодробиці помилки:\n")

UI_TEXT(LangErrDuringSearch, L"Wystąpił błąd podczas wyszukiwania",
        L"An error occurred during search", L"Під час пошуку сталася помилка")

UI_TEXT(LangTmpRegAnalysisPendingSave,
        L"Rozwiązywanie problemu w toku. Zatrzymaj je lub spauzuj przez zapisaniem rejestru "
        L"tymczasowego",
        L"Analysis pending. Stop it or pause it before trying to save temporary data",
        L"Вирішується проблема. Зупиніть або призупиніть їх перед збереженням тимчасового реєстру")

UI_TEXT(LangTmpRegFileExistsOverwrite, L"Plik już istnieje. Czy chcesz go nadpisać?",
        L"The file already exists. Do you want to overwrite it?",
        L"Файл уже існує. Ви хочете перезаписати його?")

UI_TEXT(LangTmpRegAnalysisPendingClear,
        L"Rozwiązywanie problemu w toku. Czy na pewno chcesz opróżnić rejestr tymczasowy?",
        L"Analysis pending. Are you sure you want to delete temporary data from memory?",
        L"Вирішується проблема. Ви впевнені, що хочете очистити тимчасовий реєстр?")

UI_TEXT(LangTmpRegAnalysisPending, L"Rozwiązywanie problemu w toku.", L"Analysis is pending.",
        L"Виконується вирішення задачі.")

UI_TEXT(LangTmpRegLoadingFile, L"Odczyt pliku...", L"Loading file...", L"Читання файлу...")

UI_TEXT(LangTmpRegErrorOpeningForRead, L"Błąd otwarcia pliku ", L"Error reading file ",
        L"Помилка відкриття файлу ")

UI_TEXT(LangTmpRegFileRead, L"Plik wczytany: ", L"File has been read: ", L"Файл прочитано: ")

UI_TEXT(LangTmpRegFileReadWithErrors, L"Plik wczytany z błędami: ",
        L"File has been read with errors: ", L"Файл прочитано з помилками: ")

UI_TEXT(LangTmpRegInvalidPositions,
        L"\n\nUWAGA: wykryte zostały błędne pozycje - nieprawidłowe dane?",
        L"\n\nNOTE: invalid positions were detected - invalid data?",
        L"\n\nПРИМІТКА. Виявлено неправильні елементи – неправильні дані?")

UI_TEXT(LangTmpRegClearOnStartIsOn,
        L"\n\nUwaga: włączona jest opcja czyszczenia rejestru na starcie rozwiązywania głównego "
        L"problemu (znajdowania pierwszego ruchu)",
        L"\n\nNote: Option to clear temporary data on start of analysis (first move) is on",
        L"\n\nПримітка. Опція очищення реєстру під час запуску ввімкнена для усунення основної "
        L"проблеми (знайти перший крок)")

UI_TEXT(LangTmpRegErrorReading, L"Błąd odczytu pliku ", L"Error reading file ",
        L"Помилка читання файлу ")

UI_TEXT(LangTmpRegErrorOpeningForWrite, L"Błąd otwarcia pliku ", L"Error opening file ",
        L"Помилка відкриття файлу ")

UI_TEXT(LangFolderDoesNotExist, L" - ten folder nie istnieje (jest częścią instalacji programu).",
        L" - this folder does not exist (it is part of the program's installation).",
        L" - ця тека не існує (вона є частиною встановлення програми).")

UI_TEXT(LangTmpRegErrorWriting, L"Błąd zapisu do pliku ", L"Error writing to file ",
        L"Помилка запису файлу ")

UI_TEXT(LangTmpRegFileCreated, L"Plik utworzony: ", L"File created: ", L"Створений файл: ")

UI_TEXT(LangTmpRegFittedFrom, L"\n\nW zadanym rozmiarze pliku zmieściły się pozycje od #",
        L"\n\nPositions that fitted in the required size start from #",
        L"\n\nЗазначений розмір файлу відповідає шаховим позиціям від #")

UI_TEXT(LangTmpRegFittedTo, L" do #", L" to #", L" до #")

// --- Generation of register data ---

UI_TEXT(LangGenErrorCaption, L"Wystąpił błąd podczas generowania danych", L"An error occurred during data generation",
        L"Під час генерування даних сталася помилка")

UI_TEXT(LangGenFileExistsUpTo, L"Plik już istnieje i zawiera dane do #",
        L"The file already exists and contains up to #", L"Файл уже існує і містить дані до #")

UI_TEXT(LangGenFileExistsContinue,
        L".\nAby kontynuować wypełnianie danych od następnego poziomu, wybierz 'Tak', a aby wypełnić "
        L"zawartość od bieżącego #n, wybierz 'Nie'.",
        L".\nTo continue filling in the data from the next level, select 'Yes' or to fill in the contents "
        L"from the current #n select 'No'.",
        L".\nЩоб продовжити заповнення даних з наступного рівня, виберіть 'Так', а щоб заповнити вміст "
        L"з поточного #n, виберіть 'Ні'.")

UI_TEXT(LangGenErrorCompressingTo, L"Błąd kompresji do ", L"Error compressing to ", L"Помилка стиснення до ")

UI_TEXT(LangGenButMainFileCreated, L", ale główny plik został utworzony: ", L", but the main file created: ",
        L", але основний файл створено: ")

UI_TEXT(LangGenErrorAllocatingMemory, L"Błąd przydziału pamięci.", L"Error allocating memory.",
        L"Помилка виділення пам'яті.")

UI_TEXT(LangGenWrongPromotionType, L"Błąd generowania plików x: niewłaściwy typ pozycji",
        L"Error in generation of x-files: wrong posType", L"Помилка генерування x-файлів: неправильний тип позиції")

UI_TEXT(LangGenAskPackedRandomAccess,
        L"Opcja używania skompresowanych danych \"o dostępie swobodnym\" (ini: UseDataPackedForRandomAccess) "
        L"jest włączona - spowalnia to generowanie danych.\nCzy chcesz kontynuować?\n\nUWAGA: wybierz "
        L"ANULUJ, aby kontynuować ze zmienionym ustawieniem wymuszającym rozpakowanie danych do pamięci "
        L"(dla lepszej wydajności)",
        L"Option to use compressed data \"random access\" (ini: UseDataPackedForRandomAccess) is on - it "
        L"slows down data generation process.\nDo you want to continue?\n\nNOTE: Select CANCEL, to "
        L"continue with changed setting to force unpack data to memory (for better performance)",
        L"Опція використання стиснутих даних \"з довільним доступом\" (ini: UseDataPackedForRandomAccess) "
        L"увімкнена - це сповільнює генерування даних.\nБажаєте продовжити?\n\nПРИМІТКА: виберіть "
        L"СКАСУВАТИ, щоб продовжити зі зміненим параметром, який примусово розпаковує дані в пам'ять "
        L"(для кращої продуктивності)")

UI_TEXT(LangGenAskForceDiskAccess,
        L"Włączona jest opcja używania danych z dysku (ini: GlobalRegisterForceDiskAccess), która znacznie "
        L"spowalnia generowanie danych.\nCzy chcesz kontynuować?\n\nWybierz ANULUJ, aby kontynuować ze "
        L"zmienioną wartością parametru (aby wczytać dane do pamięci)",
        L"There is an option on to use data from disk (ini: GlobalRegisterForceDiskAccess) that "
        L"significatly slows down data generation.\nDo you want to continue?\n\nSelect CANCEL to "
        L"continue with adjusted value of the parameter (to load data into memory)",
        L"Увімкнена опція використання даних з диска (ini: GlobalRegisterForceDiskAccess), яка значно "
        L"сповільнює генерування даних.\nБажаєте продовжити?\n\nВиберіть СКАСУВАТИ, щоб продовжити зі "
        L"зміненим значенням параметра (щоб завантажити дані в пам'ять)")

UI_TEXT(LangGenFileAlreadyExists, L"Plik już istnieje: ", L"File already exists: ", L"Файл уже існує: ")

UI_TEXT(LangGenErrorCreatingFile, L"Błąd tworzenia pliku ", L"Error creating file ", L"Помилка створення файлу ")

UI_TEXT(LangGenErrorCreatingCompressedFile, L"Błąd tworzenia skompresowanego pliku ",
        L"Error creating compressed file ", L"Помилка створення стиснутого файлу ")

UI_TEXT(LangGenErrorLoadingSubregister, L"Błąd wczytywania podrejestru.", L"Error loading subregister.",
        L"Помилка завантаження підреєстру.")

UI_TEXT(LangGenErrorCompressingData, L"Wystąpił błąd podczas kompresji danych",
        L"An error occurred during data compression", L"Під час стиснення даних сталася помилка")
