// Display and cursor services: the three display modes, the graphics screen's pixels,
// the text cursor and the end of a printed line.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime.h"

inline constexpr std::int16_t TextMode = 0;
inline constexpr std::int16_t Graphics320x200 = 7;
inline constexpr std::int16_t Graphics640x350 = 9;

void SetDisplayMode(const std::int16_t& mode, const CallSite& site = CallSite::current());
void ClearScreen(const CallSite& site = CallSite::current());
void PlotPixel(const float& x, const float& y, const std::int16_t& colour,
               const CallSite& site = CallSite::current());
std::int16_t ReadPixel(const float& x, const float& y, const CallSite& site = CallSite::current());
std::int16_t GetCursorRow(const CallSite& site = CallSite::current());
std::int16_t GetCursorColumn(const CallSite& site = CallSite::current());
void SetCursorPosition(const std::int16_t& row, const std::int16_t& column,
                       const CallSite& site = CallSite::current());
void PrintLine(std::string_view text, const CallSite& site = CallSite::current());
