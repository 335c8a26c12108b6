#pragma once

// The command modules of the models of the list (models/model_list.hpp), one include each; each
// module's header states itself as its model's module (commands/command_module.hpp).

#include "commands/command_module.hpp"
#include "commands/dravik_v3.hpp"
#include "commands/kesto_v3.hpp"
#include "commands/kesto_v4.hpp"
#include "models/model_list.hpp"
