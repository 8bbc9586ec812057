#pragma once
// The installer page's objects, constructed before any window exists and destroyed by the
// exit routine, both in this order (the install folder text sits among them).
#include <array>

#include "app/system/ordered_lifetime.h"
#include "draw/text.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/control.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/picture_box.h"
#include "ui/controls/progress_bar.h"
#include "ui/msgbox/skin_message_box.h"
#include "ui/window/skin_window.h"

// Elements of PageButtons and PagePanels; the others are constructed but never placed.
enum PageButton { kTermsLink = 0, kInstallButton = 1, kExitButton = 2, kChangeFolderButton = 3 };
enum PagePanel { kBottomPanel = 0, kLogoPanel = 1 };

struct PageObjects {
  ProgressBar& install_progress;
  std::array<Button, 8>& page_buttons;
  Label& status_label;
  Text& install_folder;
  SkinWindow& main_window;
  std::array<PictureBox, 28>& page_panels;
  CheckBox& agree_check_box;
  Label& folder_label;
  EditBox& folder_edit;  // read-only: the folder changes only through "更改目录"
  MessageBoxPool& message_box_pool;

  // Constructs every object in `globals`, in the order above.
  static PageObjects Construct(OrderedLifetime& globals) {
    auto& progress = globals.Make<ProgressBar>();
    auto& buttons = globals.Make<std::array<Button, 8>>();
    auto& status = globals.Make<Label>();
    auto& folder = globals.Make<Text>();
    auto& window = globals.Make<SkinWindow>();
    auto& panels = globals.Make<std::array<PictureBox, 28>>();
    auto& agree = globals.Make<CheckBox>();
    auto& folder_label = globals.Make<Label>();
    auto& folder_edit = globals.Make<EditBox>();
    auto& pool = globals.Make<MessageBoxPool>();
    return {progress, buttons, status, folder, window, panels, agree, folder_label, folder_edit, pool};
  }
};
