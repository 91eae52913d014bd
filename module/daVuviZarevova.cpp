// The plug-in's single export: the host calls it to get the module's main form.

#include "module/daVuviZarevovaForm.h"

#include "host/ModuleEntry.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) QWidget* DataSeperateForm(const char16_t*, std::int32_t, std::int32_t* result)
{
    if (result)
        *result = 0;
    // Without parent: the host places the form in its window, which then owns it.
    return new TDataSeperateForm;
}

static_assert(std::is_same_v<decltype(&DataSeperateForm), DataSeperateFormFunc>);
