// The mine, present period: a cave with monsters to try the bombs and the sword on.

function init() {
	setFlag("mineSeen");
}

function act_lever() {
	announce("The lever creaks; nothing else happens.");
}
