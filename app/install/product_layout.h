#pragma once
// Where the product goes: names relative to the install folder, the marker file in the
// system folder and the product's uninstall key. The install writes them, the page, the log
// and the uninstaller name them.

// The longest name the archive takes in the install folder while the install runs (see
// TemporaryArchivePath): the product's folder, "~QuillonSetup-", a process id and a number.
constexpr char kLongestArchiveName[] = "quillsuite\\~QuillonSetup-4294967295-99.zip.partial";
constexpr char kProgramName[] = "quillsuite\\quill.exe";
constexpr char kUninstallerName[] = "quillsuite\\Uninst.exe";
constexpr char kProductFolderName[] = "quillsuite";  // the folder that holds the product
constexpr char kMarkerFileName[] = "quillmark.ini";
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorrel";
