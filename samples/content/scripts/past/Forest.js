// Forest, past period: after the time jump Deza joins the hero; the road east is blocked by a
// fallen trunk until she has spoken.

function init() {
	if( hasFlag("trunkMoved") )
		setCollide(20, 5, 1, 2, "No");
}

function act_deza() {
	if( hasFlag("firstTime") && !hasFlag("dezaJoined") ) {
		this.talk("Where... when are we? Everything looks older. Or younger.");
		hero.talk("The machine must have sent us back.");
		this.talk("Then let's find a way home together.");
		setFlag("dezaJoined");
	} else
		this.talk("The trunk on the east road is heavy, but the two of us can move it.");
}

// The fallen trunk before the east exit: a door that the two of them open.
function on_gate() {
	if( hasFlag("trunkMoved") )
		return;
	deza.talk("One, two... push!");
	setCollide(20, 5, 1, 2, "No");
	setFlag("trunkMoved");
}
