#include "net/Perceptron.h"
