#include "training/GestureNetwork.h"
