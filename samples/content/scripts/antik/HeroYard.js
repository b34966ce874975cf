// HeroYard, antik period: the top-down hero's sample yard.

// The sign by the pond.
function act_sign() {
	announce("The pond. No swimming.");
}
