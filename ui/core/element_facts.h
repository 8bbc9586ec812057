#pragma once
// What an element tells the keyboard handling and a screen reader about itself: the kind
// of thing it is, its value, and the states a reader announces.
#include <optional>

#include "draw/text.h"

enum class ElementRole {
  kNone,          // decoration with nothing to say (the caption button strip, a scroll bar)
  kStaticText,
  kPushButton,
  kCheckButton,
  kLink,
  kEditableText,
  kProgressBar,
  kGraphic,
};

struct ElementFacts {
  ElementFacts() = default;
  ElementFacts(ElementRole of) : role(of) {}  // NOLINT: a role alone reads as its facts

  ElementRole role = ElementRole::kNone;
  std::optional<Text> name;   // GBK; absent: the caption
  std::optional<Text> value;  // GBK: the edit text, or the progress as "N%"
  bool checked = false;
  bool read_only = false;
};

// Space and Enter press these the way a click does.
inline bool IsPressable(ElementRole role) {
  return role == ElementRole::kPushButton || role == ElementRole::kLink || role == ElementRole::kCheckButton;
}
