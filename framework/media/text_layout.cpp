/*
 * Both functions share one slot; the pointer from GetTextLayout does not keep the layout alive.
 */
#include "framework/media/text_layout.h"

#include "framework/media/installed.h"

namespace Loom {

using Slot = std::shared_ptr<TextLayout>;

void SetTextLayout(Slot layout) { InstalledSlot<Slot>() = std::move(layout); }

TextLayout* GetTextLayout() { return InstalledSlot<Slot>().get(); }

}  // namespace Loom
