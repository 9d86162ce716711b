/*
 * Answers prompts without a user: each message is printed and flushed, and the fixed answer is
 * fitted to the buttons offered.
 */
#include "platform/StreamPrompt.h"

namespace corvane {

StreamPrompt::StreamPrompt(std::ostream& out, PromptAnswer questionAnswer)
    : out_(out), questionAnswer_(questionAnswer) {}

PromptAnswer StreamPrompt::Show(const std::string& text, const std::string& caption, PromptIcon,
                                PromptButtons buttons) {
    out_ << caption << ": " << text << '\n';
    out_.flush();
    // A plain message always returns Ok, whatever the fixed answer.
    if (buttons == PromptButtons::Ok) return PromptAnswer::Ok;
    // Yes or Ok maps to Ok; No or Cancel maps to Cancel.
    if (buttons == PromptButtons::OkCancel)
        return questionAnswer_ == PromptAnswer::Yes || questionAnswer_ == PromptAnswer::Ok
                   ? PromptAnswer::Ok
                   : PromptAnswer::Cancel;
    // Yes/No has no Cancel button, so a fixed Cancel becomes No.
    if (buttons == PromptButtons::YesNo && questionAnswer_ == PromptAnswer::Cancel)
        return PromptAnswer::No;
    // Otherwise the fixed answer is returned as is: Yes/No/Cancel with the default No gives No.
    return questionAnswer_;
}

}  // namespace corvane
