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
	// The profiles follow her life on their own: the hero keeps his hands free meanwhile.
	async(plumProfiles());
}

function plumProfiles() {
	plum.special("twoThirdlife");
	plum.special("morphToShape", 3);
	plum.special("startPatrol");
	plum.special("thirdlife");
	plum.special("morphToShape", 4);
	plum.special("startPatrol");
}

// Plum's second stand: knelt after the first fight, she gets up as the hero goes deeper, in her
// shielded profiles, and fights on until she kneels again.
var plum2Started = false;

function on_plum2() {
	if( plum2Started || !hasFlag("plum1Dead") || hasFlag("plum2Dead") )
		return;
	plum2Started = true;
	var x = plum.x;
	var y = plum.y;
	plum.remove();
	var p2 = new ZPlum(x, y, 3);
	p2.onDie = function() {
		setFlag("plum2Dead");
		p2.special("vanquished");
	};
	p2.special("startPatrol");
	async(plum2Profiles(p2));
}

function plum2Profiles(p2) {
	p2.special("thirdlife");
	p2.special("morphToShape", 4);
	p2.special("startPatrol");
}

// Past the arena: the road to the laboratory's entrance, once Plum is beaten twice.
function on_exit() {
	if( !hasFlag("plum2Dead") )
		return;
	goto("LaboEntrance", "start");
}
