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
	} else {
		townsman.talk("Nobody passes the north gate without the guard's badge.");
		armAgain("gate", on_gate, this);
	}
}

// The townsman keeps the badge a guard lost at his stall: it opens the north gate.
function act_townsman() {
	if( !hasItem("Badge") ) {
		this.talk("A guard lost this badge at my stall. You need it more than he does.");
		getItem("Badge");
		return;
	}
	this.talk("The haunted forest is north. People say the trees whisper.");
}

// The card game of chance: nine cards, four pairs and the dealer's joker. The first game is fair;
// after that the dealer makes sure of his money. Each pair found pays 10 gold.
function act_gambler() {
	if( !this.ask("A game of cards? Find the pairs, and mind the joker.") ) {
		this.talk("Your loss.");
		return;
	}
	var pairs = startCapitalGame(!hasFlag("gambled"));
	setFlag("gambled");
	if( pairs > 0 )
		addGold(pairs * 10);
	if( pairs == 4 )
		this.talk("All four pairs! Luck is on your side today.");
	else
		this.talk("The joker! " + pairs + " pairs, then. Come again.");
}

// The puzzle lovers each show their puzzle; solving it is its own reward.
function act_engineer() {
	if( this.enigma("engineer") )
		this.talk("The steam flows again. Well done!");
	else
		this.talk("Come back when you feel like plumbing.");
}

function act_painter() {
	if( this.enigma("peintura") )
		this.talk("No colour twice in a row or a column. Beautiful.");
	else
		this.talk("It is harder than it looks.");
}

function act_optician() {
	if( this.enigma("optic") )
		this.talk("Every gem shines. You have a good eye.");
	else
		this.talk("Light is a tricky thing.");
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
