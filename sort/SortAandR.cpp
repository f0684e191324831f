#include "sort/SortAandR.h"
