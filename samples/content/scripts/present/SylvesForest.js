// SylvesForest, present period: the fairy joins the team here, and the level marks while she is out
// (the power dispatch calls "ambientFairy" with true when she leaves the hero, false when she goes).

function init() {
	state().addTeam("Fairy");
}

function ambientFairy(out) {
	if( out )
		setFlag("fairyOut");
	else
		unsetFlag("fairyOut");
}
