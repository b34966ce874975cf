// TrollHall, past period: the troll king's fight. He throws his rocks from the hall's floor, out of
// reach, until the hero walks into the hall; then he takes to his perches and can be hurt.

function init() {
	setHeroFlag("canJump");
	king.onDie = function() {
		setFlag("kingDead");
	};
}

function on_fight() {
	if( hasFlag("kingFight") )
		return;
	setFlag("kingFight");
	king.special("phase", 1);
	setFlag("kingPhase1");
}
