#pragma once
// The plug-in's single export, as the host looks it up by name in the module library.

#include <cstdint>

class QWidget;

// 1st argument: a wide string, accepted and ignored; 2nd: accepted and ignored; 3rd: when not null,
// 0 is stored there. The result is the module's main form, created without a parent and not
// shown: the caller owns it, and frees it or gives it to a window that does. The navigation panel
// the form hands out may be freed before the form or after it.
using DataSeperateFormFunc = QWidget* (*)(const char16_t* text, std::int32_t value, std::int32_t* result);
inline constexpr const char* DataSeperateFormName = "DataSeperateForm";
inline constexpr const char* ModuleLibraryName = "libdaVuviZarevova.so";
