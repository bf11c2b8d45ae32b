#pragma once
// Everything gameplay code needs for the screen widgets.
#include "platform/ui/Event.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Property.h"
#include "platform/ui/Control.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/Widget.h"
#include "platform/ui/WidgetInput.h"
