// The window module: the Qt player window behind the one entry the
// converter loads.
#include "converter/core/front_ends.h"
#include "converter/qt/player_window.h"

PELMO_FRONT_END_ENTRY int pelmo_run_with_window(const char* program, converter::Status& status,
                                                std::atomic<bool>& stop, const std::function<int()>& job)
{
    return converter::RunWithWindow(program, status, stop, job);
}

static_assert(std::is_same_v<decltype(&pelmo_run_with_window), converter::WindowEntry>);
