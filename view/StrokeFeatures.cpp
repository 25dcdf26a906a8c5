#include "view/StrokeFeatures.h"
