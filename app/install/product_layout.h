#pragma once
// Where the product goes: names relative to the install folder, the marker file in the
// system folder and the product's uninstall key. The install writes them, the page, the log
// and the uninstaller name them.

constexpr char kArchiveName[] = "quill.zip";
constexpr char kProgramName[] = "quillsuite\\quill.exe";
constexpr char kUninstallerName[] = "quillsuite\\Uninst.exe";
constexpr char kProductFolderName[] = "quillsuite";  // the folder that holds the product
constexpr char kMarkerFileName[] = "quillmark.ini";
constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sorrel";
