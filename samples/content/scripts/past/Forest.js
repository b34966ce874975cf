// Forest, past period: after the time jump Deza comes to by the road, learns the hero's name and
// joins him; the road east is blocked by a fallen trunk that the two of them move.

function init() {
	if( hasFlag("trunkMoved") )
		setCollide(20, 5, 1, 2, "No");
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

// The fallen trunk before the east exit: a door that the two of them open.
function on_gate() {
	if( hasFlag("trunkMoved") )
		return;
	if( !hasTeam("Deza") ) {
		hero.talk("Too heavy for one.");
		return;
	}
	hero.talk("One, two... push!");
	setCollide(20, 5, 1, 2, "No");
	setFlag("trunkMoved");
}
