/*
 * Supplies the default answers of the help system and forwards language queries to one
 * process-wide source, if installed.
 */
#include "Components/Base/OS/ktHelp.h"

namespace {

ktHelp::LanguageSource* languageSource = nullptr;

constexpr uint16_t englishUnitedStates = 0x0409;

} // namespace

ktHelp::LanguageSource::~LanguageSource() = default;

ktHelp::~ktHelp() = default;

bool ktHelp::canShowDocument(const ktString::IString&) {
    return true;
}

ktString::IString ktHelp::documentPath(const ktString::IString& name) {
    return name;
}

void ktHelp::showHelpIndex() {
    // Reaches the derived class's showHelp, which is pure virtual here.
    showHelp(u"index");
}

void ktHelp::setLanguageSource(LanguageSource* source) {
    languageSource = source;
}

uint16_t ktHelp::currentLanguageId() {
    return languageSource ? languageSource->currentLanguageId() : englishUnitedStates;
}
