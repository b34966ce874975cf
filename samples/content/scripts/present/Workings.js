// The workings, present period: the stele filled with the gem sets a flag; the sign stands in for
// the allies, sending a power to the sand and to the water.

function on_active() {
	setFlag("steleFilled");
}

function act_powers() {
	sand.special("power", "Vadid");
	water.special("power", "Rariza");
}
