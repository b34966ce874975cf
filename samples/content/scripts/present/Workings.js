// The workings, present period: the stele filled with the gem sets a flag.

function on_active() {
	setFlag("steleFilled");
}
