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

// Plum's fight: bombs wear her down in her first profile; at two thirds of her life she raises
// her shield and calls rocks down, at a third she throws rows of bombs; beaten, she kneels.
var plumStarted = false;

function on_plum() {
	if( plumStarted || hasFlag("plum1Dead") )
		return;
	plumStarted = true;
	plum.onDie = function() {
		setFlag("plum1Dead");
		plum.special("vanquished");
	};
	plum.special("startPatrol");
	plum.special("twoThirdlife");
	plum.special("morphToShape", 3);
	plum.special("startPatrol");
	plum.special("thirdlife");
	plum.special("morphToShape", 4);
	plum.special("startPatrol");
}
