#include "model/fast_law.h"

namespace tessaline::law {

// The program's instance; tests and benchmarks instantiate their own policies from the header.
template StepForces SharedForces<Unchecked>(const TaonState&, Structure, InteractionForm, int,
                                            const shared::ParameterTerms&);

}  // namespace tessaline::law
