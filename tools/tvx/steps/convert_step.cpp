/*
 * Steps read their optional extra words through a cursor that moves only when a word is accepted,
 * and options are looked up in one shared table.
 */
#include "steps/convert_step.h"

#include <cstring>

namespace tvxtool {

bool StepContext::TakeFlag(const char* flag) {
    if (next_ >= argc_ || std::strcmp(argv_[next_], flag) != 0) return false;
    ++next_;
    return true;
}

const char* StepContext::TakeWordIf(bool (*accepts)(const char* word)) {
    if (next_ >= argc_ || !accepts(argv_[next_])) return nullptr;
    return argv_[next_++];
}

std::vector<ConvertStep>& ConvertSteps() {
    // Built on the first call, so registrations in other files can add steps whichever is
    // initialised first.
    static std::vector<ConvertStep> steps;
    return steps;
}

const ConvertStep* FindConvertStep(const std::string& option) {
    for (const ConvertStep& s : ConvertSteps())
        if (option == s.option) return &s;
    return nullptr;
}

}  // namespace tvxtool
