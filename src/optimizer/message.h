#pragma once

#include <string>

namespace kornalia::optimizer {

enum class MessageIcon { None, Information, Question, Warning, Error };

// One message box as the formulation command shows it.
struct Message {
    std::string text;
    std::string title = "Kornalia";
    MessageIcon icon = MessageIcon::None;
    // objectName of the control that takes the focus afterwards; empty when none.
    std::string focus;

    // A message box without icon under the application title.
    static Message plain(std::string text) { return Message{std::move(text), "Kornalia", MessageIcon::None, {}}; }

    bool operator==(const Message&) const = default;
};

} // namespace kornalia::optimizer
