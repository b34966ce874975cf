// Capital, past period: the square, and the north gate that opens to the badge.

function init() {
	if( hasFlag("gateOpen") )
		setCollide(10, 1, 2, 1, "No");
	if( hasFlag("rubbleCleared") )
		rubble.remove();
}

// The rubble before the gold: only Vadid's shockwave clears it.
function pow_rubble(ally, level) {
	if( ally != "Vadid" || hasFlag("rubbleCleared") )
		return;
	rubble.remove();
	setFlag("rubbleCleared");
}

// The fairy only comes in the present.
function on_fairyImpossible() {
	hero.talk("No fairy lives in this age.");
}

function on_gate() {
	if( hasFlag("gateOpen") )
		return;
	if( hasItem("Badge") ) {
		hero.talk("The guard's badge should do.");
		setCollide(10, 1, 2, 1, "No");
		setFlag("gateOpen");
	} else
		townsman.talk("Nobody passes the north gate without the guard's badge.");
}

function act_townsman() {
	this.talk("The haunted forest is north. People say the trees whisper.");
}

function act_gambler() {
	if( ask("A game of cards?") )
		this.talk("Later, later. The guards are watching.");
	else
		this.talk("Your loss.");
}

function act_deza() {
	this.talk("Vadid knows the city. Stay close to him.");
}

function act_vadid() {
	if( !hasItem("Badge") ) {
		this.talk("Take this badge; I won't need it any more.");
		getItem("Badge");
	} else
		this.talk("North gate. Show the badge.");
}
