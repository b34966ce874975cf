// Forest, past period: after the time jump Deza comes to by the road, learns the hero's name and
// joins him; the road east is blocked by a fallen trunk that the two of them move.

function init() {
	if( hasFlag("trunkMoved") ) {
		setCollide(20, 5, 1, 2, "No");
		setCollide(20, 2, 1, 2, "Full");
		setLayerY("trunk", -48);
	}
}

// The first talk after the jump: the hero says his name and Deza joins the team.
function act_deza() {
	if( hasFlag("firstTime") )
		return;
	this.talk("Where... when are we? Everything looks older. Or younger.");
	hero.talk("The machine must have sent us back.");
	this.talk("You look dizzy. Do you still remember your own name?");
	hero.chooseName();
	hero.talk("Of course: ${hero}.");
	setFlag("firstTime");
	this.talk("Then let's find a way home together.");
	allyJoin(this);
}

// The fallen trunk before the east exit: a door that the two of them open, rolling it north off
// the road onto the grass (clear of the road's edge, which the hero's figure overlaps). The time pad puts the hero on its spot before he has met Deza: alone,
// he cannot move it, and the trunk waits for the next time he comes.
function on_gate() {
	if( hasFlag("trunkMoved") )
		return;
	if( !hasTeam("Deza") ) {
		hero.talk("Too heavy for one.");
		armAgain("gate", on_gate, this);
		return;
	}
	hero.talk("One, two... push!");
	setCollide(20, 5, 1, 2, "No");
	setCollide(20, 2, 1, 2, "Full");
	setFlag("trunkMoved");
	moveLayerY("trunk", -48, 4);
}
