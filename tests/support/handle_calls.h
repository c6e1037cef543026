// The table of calls that every export taking an image must refuse with
// InvalidArgument: handles the library does not hold, and page indexes past
// the end of a valid image. Each family's test file adds its exports:
//
//   static const tvxtest::HandleCallRegistration kScaleCalls(
//       {{"TVX_Scale", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Scale)(h, 0, 2, 2, 0); }}},
//       {{"TVX_Scale", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Scale)(v, page, 2, 2, 0); }}});
//
// A handle call gets the handle under test and a valid image with one 7 x 5
// Rgb24 page; a page call gets that valid image and the page index to try.
#pragma once

#include <functional>
#include <vector>

#include "tvx.h"

namespace tvxtest {

struct HandleCall {
    const char* name;
    std::function<TVX_RESULT(TVX_IMAGE first, TVX_IMAGE second)> call;
};

std::vector<HandleCall>& RegisteredHandleCalls();
std::vector<HandleCall>& RegisteredPageCalls();
// The whole tables: the calls of the refused-handles test itself, then the
// registered ones. A name may carry a note after the export's name
// ("TVX_CopyPage (target)").
std::vector<HandleCall> HandleCalls();
std::vector<HandleCall> PageCalls();

struct HandleCallRegistration {
    HandleCallRegistration(std::vector<HandleCall> handleCalls, std::vector<HandleCall> pageCalls) {
        for (HandleCall& c : handleCalls) RegisteredHandleCalls().push_back(std::move(c));
        for (HandleCall& c : pageCalls) RegisteredPageCalls().push_back(std::move(c));
    }
};

inline std::vector<HandleCall>& RegisteredHandleCalls() {
    static std::vector<HandleCall> calls;
    return calls;
}
inline std::vector<HandleCall>& RegisteredPageCalls() {
    static std::vector<HandleCall> calls;
    return calls;
}

}  // namespace tvxtest
