#pragma once
// What the tests call the program's windows and controls, each against the object name the
// program gives it today: one place to look them up, and the one place to change when the
// object names themselves are made to say what the widgets are.

namespace ultrik2::test::widgets {

// The main window.
inline constexpr char languageRussian[] = "N2";
inline constexpr char languageEnglish[] = "N3";
inline constexpr char deviceList[] = "sComboBox1";
inline constexpr char description[] = "sMemo1";
inline constexpr char resultPages[] = "sPageControl1";
inline constexpr char strengthTable[] = "StringGrid1";
inline constexpr char strengthUnitList[] = "sComboBox2";
inline constexpr char strengthGraphButton[] = "sSpeedButton1";
inline constexpr char strengthSignalCopyButton[] = "sSpeedButton2";

// The message window.
inline constexpr char messageWindow[] = "TForm5";
inline constexpr char messageText[] = "sLabel1";
inline constexpr char messageOkButton[] = "sButton1";

// The read window.
inline constexpr char readMessageText[] = "sLabel1";
inline constexpr char readCloseButton[] = "sButton2";

// The signal graph window and the live screen window.
inline constexpr char graphReadout[] = "sLabel1";
inline constexpr char screenFrameRate[] = "StatusBar1";

} // namespace ultrik2::test::widgets
