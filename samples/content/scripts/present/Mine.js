// The mine, present period: a cave with monsters to try the bombs and the sword on.

function init() {
	setFlag("mineSeen");
}

function act_lever() {
	announce("The lever creaks; nothing else happens.");
}

// The rail piece found by the east wall fills the gap of the spur.
function act_railgap() {
	if (hasItem("MissingRail") && !newRail1.active) {
		newRail1.special("spawn", ["railLaid"]);
	}
}
